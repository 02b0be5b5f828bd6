/*
 * Checks the removal step and the uninstall plan against a file system and a registry held in
 * memory. One helper fills a FakeSystem with what a setup would leave, another builds the text of
 * the matching log, and Uninstall feeds that text through LogReader into a plan, runs RunRemoval
 * with fake operations and composes the final message. The operations take no context argument, so
 * they reach the fake through g_fake, which must point at the test's own system before the removal
 * starts. The tests then compare what is left in the fake, the calls it recorded and the message
 * for the user.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "uninstall/removal.h"
#include "uninstall/uninstall_text.h"

namespace {

// The sets and the key map hold lowered names, so a test that reaches into links, inUse or keys
// directly has to lower its path as well, or the lookup will not match.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return (char)tolower(c); });
    return text;
}

// A file system and registry in memory, without regard to case as on
// Windows, recording every call the removal makes.
struct FakeSystem {
    // Full paths in lower case, without a trailing backslash. inUse only has an effect on a path
    // that is also in files, while links is looked up on its own.
    std::set<std::string> files, folders, links, inUse;
    std::map<std::string, int> keys;  // key path -> number of values
    // Attempts rather than successes: the operations add their line before they know the result,
    // in the spelling the removal passed. Link checks and key lookups are not recorded.
    std::vector<std::string> calls;

    // Holds at any depth, not just for direct children. The backslash test keeps "c:\data2" from
    // counting as below "c:\data". Both arguments must be lowered already.
    static bool Below(const std::string& path, const std::string& folder)
    {
        return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
               path[folder.size()] == '\\';
    }
    void AddFile(const std::string& path)
    {
        files.insert(Lower(path));
        // Adds each parent folder up to the drive: "c:\a\b\f.txt" gives "c:\a\b" and "c:\a", then
        // stops because the last backslash is at index 2. The path must therefore begin with a
        // drive letter, a colon and a backslash.
        for (std::string p = Lower(path); p.rfind('\\') > 2;)
            folders.insert(p = p.substr(0, p.rfind('\\')));
    }
    // Sets the number of values, replacing an earlier number for the same key. Unlike AddFile it
    // adds no parents, so a test that needs a parent key must add it itself.
    void AddKey(const std::string& path, int values) { keys[Lower(path)] = values; }
    bool HasFile(const std::string& path) const { return files.count(Lower(path)) != 0; }
    bool HasFolder(const std::string& path) const { return folders.count(Lower(path)) != 0; }
    bool HasKey(const std::string& path) const { return keys.count(Lower(path)) != 0; }
};
// Not owned: it points at a local of the running test, so each test sets it anew before it runs a
// removal.
FakeSystem* g_fake;

RemoveResult FakeDeleteFile(const char* path)
{
    g_fake->calls.push_back(std::string("file ") + path);
    std::string p = Lower(path);
    // An absent file is reported as gone before the in-use check, which is what lets a second run
    // over the same log succeed.
    if (!g_fake->files.count(p))
        return REMOVE_GONE;
    if (g_fake->inUse.count(p))
        return REMOVE_FAILED;
    g_fake->files.erase(p);
    return REMOVE_DONE;
}

RemoveResult FakeRemoveEmptyFolder(const char* path)
{
    g_fake->calls.push_back(std::string("dir ") + path);
    std::string p = Lower(path);
    if (!g_fake->folders.count(p))
        return REMOVE_GONE;
    // A folder counts as empty only when neither a file nor another folder lies below it, so a
    // parent fails as long as a child folder is still there. This is what makes a wrong order of
    // folder removals visible.
    for (const std::set<std::string>* names : {&g_fake->files, &g_fake->folders}) {
        for (const std::string& name : *names) {
            if (FakeSystem::Below(name, p))
                return REMOVE_FAILED;
        }
    }
    g_fake->folders.erase(p);
    return REMOVE_DONE;
}

bool FakeIsLink(const char* path)
{
    return g_fake->links.count(Lower(path)) != 0;
}

// A key below HKEY_CURRENT_USER is kept as "HKCU\" and its path.
RemoveResult FakeDeleteKey(bool userKey, const char* keyPath, bool onlyWhenEmpty)
{
    // The prefix keeps both registry roots in one map without mixing them, and it shows up in the
    // recorded call too.
    const std::string path = (userKey ? "HKCU\\" : "") + std::string(keyPath);
    g_fake->calls.push_back(std::string(onlyWhenEmpty ? "empty key " : "key ") + path);
    std::string k = Lower(path);
    auto found = g_fake->keys.find(k);
    if (found == g_fake->keys.end())
        return REMOVE_GONE;
    // Subkeys block the deletion in both modes; values block it only with onlyWhenEmpty. An entry
    // with two values can thus be deleted by its own record but not as somebody's parent.
    for (const auto& other : g_fake->keys) {
        if (FakeSystem::Below(other.first, k))
            return REMOVE_FAILED;
    }
    if (onlyWhenEmpty && found->second > 0)
        return REMOVE_FAILED;
    g_fake->keys.erase(found);
    return REMOVE_DONE;
}

bool FakeHasKey(bool userKey, const char* keyPath)
{
    return g_fake->HasKey((userKey ? "HKCU\\" : "") + std::string(keyPath));
}

// The order must follow the fields of UninstallOps. The first two functions have the same type, so
// swapping them would still compile.
const UninstallOps kFakeOps = {FakeDeleteFile, FakeRemoveEmptyFolder, FakeIsLink, FakeDeleteKey,
                               FakeHasKey};

// The product sits one level below a folder named "tEvo" in Program Files, which the publisher
// folder tests depend on.
const std::string DIR = "C:\\Program Files\\tEvo\\Demo";
const std::string PROGRAMS = "C:\\WINDOWS\\Start Menu\\Programs";
const std::string WINDOWS = "C:\\WINDOWS";
const std::string UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The log of the twelve-record example: three files, a shortcut, a "del=" line.
std::string ExampleLog(const std::string& dir = DIR, const std::string& title = "Demo 1.0")
{
    // Two folder records are repeated on purpose, the install folder and data, so the twelve
    // records name ten different things. The log names itself first, although the removal must
    // delete it after the other files.
    return "file=" + dir +
           "\\uninstall.inf\r\n"
           "dir=" +
           dir +
           "\r\n"
           "regkey=" +
           UNINSTALL + "\\" + title +
           "\r\n"
           "file=" +
           dir +
           "\\readme.txt\r\n"
           "file=" +
           dir +
           "\\data\\a.dat\r\n"
           "dir=" +
           dir +
           "\\data\r\n"
           "file=" +
           dir +
           "\\data\\b.dat\r\n"
           "dir=" +
           dir +
           "\\data\r\n"
           "dir=" +
           PROGRAMS +
           "\\tEvo\r\n"
           "file=" +
           PROGRAMS +
           "\\tEvo\\Demo.lnk\r\n"
           "file=" +
           dir +
           "\\demo.ini\r\n"
           "dir=" +
           dir + "\r\n";
}

// What the example setup left on disk and in the registry.
void InstallExample(FakeSystem& fake, const std::string& dir = DIR,
                    const std::string& title = "Demo 1.0")
{
    // demo.ini is named by the log but not created here, so its record ends as gone, which still
    // counts as done.
    for (const char* name : {"\\uninstall.inf", "\\readme.txt", "\\data\\a.dat", "\\data\\b.dat"})
        fake.AddFile(dir + name);
    fake.AddFile(PROGRAMS + "\\tEvo\\Demo.lnk");
    // These two files are in no record of the example log, so they must survive a normal run.
    fake.AddFile(WINDOWS + "\\tEvoUninstall.exe");
    fake.AddFile(WINDOWS + "\\win.ini");
    // The Uninstall key has no values, so once its last subkey is gone an empty-only deletion of
    // it would succeed. A test that finds it still there shows that the pruning stopped below it
    // and was not merely refused.
    fake.AddKey(UNINSTALL, 0);
    fake.AddKey(UNINSTALL + "\\" + title, 2);
}

// Reads the log into a plan, the way the program does, and runs the removal.
struct Uninstall {
    // Begins zeroed and serves one log. A second run in the same test uses a second Uninstall,
    // since the item states of the first would remain.
    UninstallPlan plan = {};
    ~Uninstall() { plan.Free(); }

    bool Read(const std::string& logPath, const std::string& log)
    {
        // No Program Files folder is set here, so with this alone the publisher folder is not
        // tried. Tests that need it call SetProgramFiles between reading and removing.
        if (!plan.Begin(logPath.c_str(), PROGRAMS.c_str(), WINDOWS.c_str(), nullptr))
            return false;
        LogReader reader(UninstallPlan::AddRecord, &plan);
        reader.Feed(log.data(), (uint32_t)log.size());
        // Finish comes before the question whether the text was a log, since only then has the
        // reader been told that no more data follows.
        reader.Finish();
        return reader.IsLog();
    }
    bool Remove(FakeSystem& fake, const std::string& logPath, const std::string& log)
    {
        // Returns what RemovedEverything says, so skipped, left and kept records make it false,
        // while gone and shared ones do not. A log that cannot be read is reported as a failure,
        // but the removal still runs.
        g_fake = &fake;
        EXPECT_TRUE(Read(logPath, log));
        RunRemoval(plan, kFakeOps);
        return RemovedEverything(plan);
    }
    std::string Outcome()
    {
        // Meant to be asked after the removal, because the message is built from the state each
        // item ended in.
        char title[512], text[MESSAGE_CAPACITY];
        plan.Title(title, sizeof title);
        ComposeOutcome(text, sizeof text, plan, title);
        return text;
    }
};

TEST(RunRemoval, RemovesTheExampleInOrderAndLeavesTheSharedUninstaller)
{
    FakeSystem fake;
    InstallExample(fake);
    Uninstall run;
    EXPECT_TRUE(run.Remove(fake, DIR + "\\uninstall.inf", ExampleLog()));
    // The order is compared exactly: files in log order, then the log, then folders by falling
    // length, then the key. The folder paths are 35, 31 and 26 characters long, so the Start menu
    // folder comes before data, though the two are unrelated. Repeated records appear once, which
    // gives ten calls for twelve records.
    EXPECT_EQ((std::vector<std::string>{
                  "file " + DIR + "\\readme.txt",
                  "file " + DIR + "\\data\\a.dat",
                  "file " + DIR + "\\data\\b.dat",
                  "file " + PROGRAMS + "\\tEvo\\Demo.lnk",
                  "file " + DIR + "\\demo.ini",  // a "del=" file that never existed
                  "file " + DIR + "\\uninstall.inf",
                  "dir " + PROGRAMS + "\\tEvo",  // the longest path first
                  "dir " + DIR + "\\data",
                  "dir " + DIR,
                  "key " + UNINSTALL + "\\Demo 1.0",
              }),
              fake.calls);
    EXPECT_EQ((std::set<std::string>{Lower(WINDOWS + "\\tEvoUninstall.exe"),
                                     Lower(WINDOWS + "\\win.ini")}),
              fake.files);
    EXPECT_TRUE(fake.HasKey(UNINSTALL));
    EXPECT_FALSE(fake.HasKey(UNINSTALL + "\\Demo 1.0"));
    EXPECT_EQ("Demo 1.0 was removed.", run.Outcome());
}

TEST(RunRemoval, KeepsAFileTheUserAddedAndItsFolder)
{
    FakeSystem fake;
    InstallExample(fake);
    // The extra file is in no record, so no deletion of it is tried and no file counts as left.
    // The log and the entry therefore go as usual; only data and, because data remains, the
    // install folder fail.
    fake.AddFile(DIR + "\\data\\notes.txt");
    Uninstall run;
    EXPECT_FALSE(run.Remove(fake, DIR + "\\uninstall.inf", ExampleLog()));
    EXPECT_EQ((std::set<std::string>{Lower(DIR + "\\data\\notes.txt"),
                                     Lower(WINDOWS + "\\tEvoUninstall.exe"),
                                     Lower(WINDOWS + "\\win.ini")}),
              fake.files);
    EXPECT_TRUE(fake.HasFolder(DIR + "\\data"));
    // Nothing else of the product is left, the entry included.
    EXPECT_FALSE(fake.HasFolder(PROGRAMS + "\\tEvo"));
    EXPECT_FALSE(fake.HasKey(UNINSTALL + "\\Demo 1.0"));
    // Items are listed in log order, not in the order of removal, so the install folder stands
    // before data.
    EXPECT_EQ("Not all of Demo 1.0 could be removed. These are left:\n\n" + DIR +
                  " - still holds files\n" + DIR + "\\data - still holds files\n",
              run.Outcome());
}

TEST(RunRemoval, AFileInUseKeepsTheLogAndTheEntryForTheNextRun)
{
    FakeSystem fake;
    InstallExample(fake);
    // One file that cannot be deleted does not stop the others: the loop goes on, and only the log
    // and the entry are held back. Without them the user would have nothing to run a second
    // uninstall from.
    fake.inUse.insert(Lower(DIR + "\\readme.txt"));
    Uninstall first;
    EXPECT_FALSE(first.Remove(fake, DIR + "\\uninstall.inf", ExampleLog()));
    EXPECT_TRUE(fake.HasFile(DIR + "\\readme.txt"));
    EXPECT_TRUE(fake.HasFile(DIR + "\\uninstall.inf"));
    EXPECT_TRUE(fake.HasKey(UNINSTALL + "\\Demo 1.0"));
    EXPECT_FALSE(fake.HasFile(DIR + "\\data\\a.dat"));
    EXPECT_FALSE(fake.HasFolder(DIR + "\\data"));
    EXPECT_FALSE(fake.HasFolder(PROGRAMS + "\\tEvo"));
    std::string outcome = first.Outcome();
    EXPECT_NE(std::string::npos, outcome.find(DIR + "\\readme.txt - in use or protected\n"))
        << outcome;
    EXPECT_NE(std::string::npos, outcome.find("run the uninstall again")) << outcome;

    // Once the program ends, the same log removes the rest.
    fake.inUse.clear();
    fake.calls.clear();
    Uninstall second;
    // The items removed by the first run now report as gone, which counts as done, so the result
    // is true although most of the log names things that no longer exist.
    EXPECT_TRUE(second.Remove(fake, DIR + "\\uninstall.inf", ExampleLog()));
    EXPECT_FALSE(fake.HasFolder(DIR));
    EXPECT_FALSE(fake.HasKey(UNINSTALL + "\\Demo 1.0"));
}

TEST(RunRemoval, AnEntryAlreadyGoneIsNotSaidToBeKept)
{
    FakeSystem fake;
    InstallExample(fake);
    // With a file left, the removal asks hasKey before it marks the entry as kept. Here that
    // answers false, so the record ends as gone and the message must not promise an entry that is
    // not there.
    fake.keys.erase(Lower(UNINSTALL + "\\Demo 1.0"));
    fake.inUse.insert(Lower(DIR + "\\readme.txt"));
    Uninstall run;
    EXPECT_FALSE(run.Remove(fake, DIR + "\\uninstall.inf", ExampleLog()));
    EXPECT_TRUE(fake.HasFile(DIR + "\\uninstall.inf"));  // the log is kept all the same
    const std::string outcome = run.Outcome();
    EXPECT_NE(std::string::npos, outcome.find("uninstall.inf - kept for the next uninstall"))
        << outcome;
    EXPECT_EQ(std::string::npos, outcome.find("Demo 1.0 - kept")) << outcome;
}

TEST(RunRemoval, NeverTouchesWhatLiesOutsideTheProductsFolders)
{
    FakeSystem fake;
    InstallExample(fake);
    fake.AddKey("Software\\Microsoft\\Windows\\CurrentVersion\\Run", 3);
    // The added records try different ways out: plain foreign paths, climbs with "..", a relative
    // path, the "\\?\" prefix, the install folder itself as a file, and keys beside or at the
    // Uninstall key. For example, three steps up from the install folder reach C:\, so the second
    // one means C:\WINDOWS\win.ini.
    const std::string forged = ExampleLog() +
                               "file=C:\\windows\\win.ini\r\n"
                               "file=" +
                               DIR +
                               "\\..\\..\\..\\WINDOWS\\win.ini\r\n"
                               "file=" +
                               DIR +
                               "\\data\\..\\..\\Other\\x.dll\r\n"
                               "file=" +
                               PROGRAMS +
                               "\\tEvo\\..\\Other.lnk\r\n"
                               "file=" +
                               WINDOWS +
                               "\\tEvoUninstall.exe\r\n"
                               "file=" +
                               DIR +
                               "\r\n"  // a file may not be the folder itself
                               "file=uninstall.inf\r\n"
                               "file=\\\\?\\C:\\WINDOWS\\win.ini\r\n"
                               "dir=C:\\WINDOWS\r\n"
                               "dir=" +
                               DIR +
                               "\\..\r\n"
                               "regkey=Software\\Microsoft\\Windows\\CurrentVersion\\Run\r\n"
                               "regkey=" +
                               UNINSTALL +
                               "\r\n"
                               "regkey=" +
                               UNINSTALL +
                               "\\..\\Run\r\n"
                               "regkey=System\\CurrentControlSet\\Services\\x\r\n";
    Uninstall run;
    EXPECT_FALSE(run.Remove(fake, DIR + "\\uninstall.inf", forged));
    EXPECT_TRUE(fake.HasFile(WINDOWS + "\\win.ini"));
    EXPECT_TRUE(fake.HasFile(WINDOWS + "\\tEvoUninstall.exe"));
    EXPECT_TRUE(fake.HasKey("Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    EXPECT_TRUE(fake.HasKey(UNINSTALL));
    // Looks at attempts as well as results. A call for something the fake does not hold, such as
    // the key under Services, would change nothing in it and could only be seen here.
    for (const std::string& call : fake.calls) {
        EXPECT_TRUE(call.find(DIR) != std::string::npos ||
                    call.find(PROGRAMS + "\\tEvo") != std::string::npos ||
                    call == "key " + UNINSTALL + "\\Demo 1.0")
            << call;
    }
    // The rest of the product went, and the final message names every skipped record.
    EXPECT_FALSE(fake.HasFolder(DIR));
    std::string outcome = run.Outcome();
    EXPECT_NE(std::string::npos,
              outcome.find("C:\\windows\\win.ini - outside the product's folders, not touched"))
        << outcome;
    EXPECT_NE(std::string::npos, outcome.find("System\\CurrentControlSet\\Services\\x - outside"))
        << outcome;
}

TEST(RunRemoval, GuardsTheSharedUninstallersEvenInAnInstallFolderThatHoldsThem)
{
    FakeSystem fake;
    fake.AddFile(WINDOWS + "\\tEvoUninstall.exe");
    fake.AddFile(WINDOWS + "\\tEvoUninstall64.exe");
    fake.AddFile(WINDOWS + "\\uninstall.inf");
    Uninstall run;
    // With the log in the Windows folder, that folder is the install folder and the usual
    // containment check lets these paths in. Only the rule for the shared uninstallers' names is
    // left to stop them, whatever the case or a "\.\" in the path.
    run.Remove(fake, WINDOWS + "\\uninstall.inf",
               "file=" + WINDOWS + "\\uninstall.inf\r\nfile=" + WINDOWS +
                   "\\TEVOUNINSTALL.EXE\r\nfile=" + WINDOWS + "\\.\\tevouninstall64.exe\r\n");
    EXPECT_TRUE(fake.HasFile(WINDOWS + "\\tEvoUninstall.exe"));
    EXPECT_TRUE(fake.HasFile(WINDOWS + "\\tEvoUninstall64.exe"));
}

TEST(RunRemoval, StopsAtAPathThroughALink)
{
    FakeSystem fake;
    InstallExample(fake);
    // One link lies below the install folder, the other is itself the Start menu folder that
    // serves as a root. Files behind either are skipped, and a skipped file does not count as
    // left, so the log is not kept for them.
    fake.links.insert(Lower(DIR + "\\data"));
    fake.links.insert(Lower(PROGRAMS + "\\tEvo"));
    Uninstall run;
    EXPECT_FALSE(run.Remove(fake, DIR + "\\uninstall.inf", ExampleLog()));
    EXPECT_TRUE(fake.HasFile(DIR + "\\data\\a.dat"));
    EXPECT_TRUE(fake.HasFile(PROGRAMS + "\\tEvo\\Demo.lnk"));
    EXPECT_FALSE(fake.HasFile(DIR + "\\readme.txt"));
    // The link itself is an entry of the install folder like any other.
    EXPECT_NE(std::find(fake.calls.begin(), fake.calls.end(), "dir " + DIR + "\\data"),
              fake.calls.end());
}

TEST(RunRemoval, AUserKeyGoesUnderTheCurrentUserOnly)
{
    // A setup for the current user only logs its entry as "userkey=": the
    // same path under HKEY_LOCAL_MACHINE is another install's, and stays.
    FakeSystem fake;
    // Both roots get an entry with the same path, so a deletion that ignored the kind of the
    // record would hit the wrong one and still look plausible.
    const std::string dir = "C:\\users\\me\\AppData\\Local\\Programs\\Demo";
    InstallExample(fake, dir, "Demo 1.0");
    fake.AddKey("HKCU\\" + UNINSTALL, 0);
    fake.AddKey("HKCU\\" + UNINSTALL + "\\Demo 1.0", 2);
    std::string log = ExampleLog(dir);
    // The 7 is the length of "regkey=", which occurs once in this log, so only the kind of record
    // changes and the key path stays as it was.
    log.replace(log.find("regkey="), 7, "userkey=");
    Uninstall run;
    EXPECT_TRUE(run.Remove(fake, dir + "\\uninstall.inf", log));
    EXPECT_FALSE(fake.HasKey("HKCU\\" + UNINSTALL + "\\Demo 1.0"));
    EXPECT_TRUE(fake.HasKey("HKCU\\" + UNINSTALL));
    EXPECT_TRUE(fake.HasKey(UNINSTALL + "\\Demo 1.0"));
    EXPECT_EQ("Demo 1.0 was removed.", run.Outcome());
}

TEST(RunRemoval, PrunesEmptyParentKeysOfANestedTitleUpToTheUninstallKey)
{
    // The title "My\App" makes two keys, "My" and "App" below it. After App is deleted, My is
    // tried as an empty parent: it goes in the first case, stays for its values in the second and
    // for its subkey in the third.
    const struct {
        const char* otherKey;  // relative to the Uninstall key, or null
        int otherValues;
        bool parentStays;
    } cases[] = {
        {nullptr, 0, false},
        {"My", 2, true},         // "My" is itself a product's entry
        {"My\\Other", 2, true},  // another product below "My"
    };
    for (const auto& c : cases) {
        FakeSystem fake;
        InstallExample(fake, DIR, "My\\App");
        // Created without values, as a mere container. In the second case the next lines set the
        // same key again with two values, which turns it into an entry of its own.
        fake.AddKey(UNINSTALL + "\\My", 0);
        if (c.otherKey)
            fake.AddKey(UNINSTALL + "\\" + c.otherKey, c.otherValues);
        Uninstall run;
        // True in all three cases, because a parent key that has to stay does not change the state
        // of the record.
        EXPECT_TRUE(run.Remove(fake, DIR + "\\uninstall.inf", ExampleLog(DIR, "My\\App")));
        EXPECT_FALSE(fake.HasKey(UNINSTALL + "\\My\\App"));
        EXPECT_EQ(c.parentStays, fake.HasKey(UNINSTALL + "\\My")) << (c.otherKey ? c.otherKey : "");
        EXPECT_TRUE(fake.HasKey(UNINSTALL));
        EXPECT_EQ("My\\App was removed.", run.Outcome());
    }
}

TEST(RunRemoval, ReadsAnInstallFolderTypedWithATrailingBackslash)
{
    FakeSystem fake;
    const std::string dir = "C:\\Apps\\Demo";
    // The disk gets the plain folder while the log gets doubled backslashes. The fake does not
    // simplify paths, so the files are found only if the plan has reduced "Demo\\readme.txt" to a
    // single backslash.
    InstallExample(fake, dir);
    Uninstall run;
    // Every path of the log holds a doubled backslash, the log's own path too.
    EXPECT_TRUE(run.Remove(fake, dir + "\\\\uninstall.inf", ExampleLog(dir + "\\")));
    EXPECT_FALSE(fake.HasFolder(dir));
    EXPECT_EQ(10u, fake.calls.size());  // repeated records once each
    EXPECT_EQ("file " + dir + "\\readme.txt", fake.calls[0]);
}

TEST(RunRemoval, KeepsTheStartMenuFolderOtherProductsStillUse)
{
    FakeSystem fake;
    InstallExample(fake);
    fake.AddFile(PROGRAMS + "\\tEvo\\Other Product.lnk");
    Uninstall run;
    // Removing the folder fails, but it lies in the Start menu and outside the install folder, so
    // the item becomes shared instead of left and the run still counts as complete.
    EXPECT_TRUE(run.Remove(fake, DIR + "\\uninstall.inf", ExampleLog()));
    EXPECT_TRUE(fake.HasFile(PROGRAMS + "\\tEvo\\Other Product.lnk"));
    EXPECT_EQ("Demo 1.0 was removed.", run.Outcome());
}

TEST(RunRemoval, RemovesALogOnlyWhenItNamesItself)
{
    FakeSystem fake;
    fake.AddFile(DIR + "\\uninstall.inf");
    fake.AddFile(DIR + "\\readme.txt");
    Uninstall run;
    // The log is deleted only through a record of its own. Without one there is no log item, and
    // neither the log nor the install folder, which is not named either, is touched.
    EXPECT_TRUE(run.Remove(fake, DIR + "\\uninstall.inf", "file=" + DIR + "\\readme.txt\r\n"));
    EXPECT_TRUE(fake.HasFile(DIR + "\\uninstall.inf"));
    EXPECT_EQ("Demo was removed.", run.Outcome());  // no key record: the folder's name
}

TEST(RunRemoval, ListsTwentyLeftItemsAndCountsTheRest)
{
    FakeSystem fake;
    std::string log = "file=" + DIR + "\\uninstall.inf\r\n";
    // None of these lie in the product's folders, so all 25 are skipped and must be reported. The
    // log's own file is missing from the fake and counts as gone, so it does not add to the list.
    for (int i = 0; i < 25; ++i)
        log += "file=D:\\elsewhere\\" + std::to_string(i) + "\r\n";
    Uninstall run;
    EXPECT_FALSE(run.Remove(fake, DIR + "\\uninstall.inf", log));
    std::string outcome = run.Outcome();
    // The message has 23 line breaks: 20 end the listed items, and 3 belong to the text around
    // them, two of those after the heading. Items 0 to 19 are listed, and 20 to 24 make up the
    // count of 5.
    EXPECT_EQ(20, std::count(outcome.begin(), outcome.end(), '\n') - 3) << outcome;
    EXPECT_NE(std::string::npos, outcome.find("D:\\elsewhere\\19 - outside"));
    EXPECT_EQ(std::string::npos, outcome.find("D:\\elsewhere\\20 - outside"));
    EXPECT_NE(std::string::npos, outcome.find("... and 5 more.")) << outcome;
}

TEST(UninstallPlan, RefusesALogPathWithoutAFolder)
{
    // A bare name, a drive root, a climb above the root and an empty path: from none of them can
    // an install folder be taken. Free is called after the refusal too, on a plan that started
    // zeroed.
    for (const char* path : {"uninstall.inf", "C:\\", "C:\\..\\x", ""}) {
        UninstallPlan plan = {};
        EXPECT_FALSE(plan.Begin(path, nullptr, nullptr, nullptr)) << path;
        plan.Free();
    }
}

TEST(UninstallPlan, HoldsAnyNumberOfRecordsOnce)
{
    UninstallPlan plan = {};
    ASSERT_TRUE(plan.Begin("C:\\A\\uninstall.inf", nullptr, nullptr, nullptr));
    // The second round adds the same 20000 paths in another case, such as "c:\a\F7" after
    // "C:\A\f7". The count must not grow, so duplicates are recognised without regard to case even
    // in a large plan.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 20000; ++i) {
            std::string path = (round ? "c:\\a\\F" : "C:\\A\\f") + std::to_string(i);
            plan.Add(LOG_FILE, path.data(), (uint32_t)path.size());
        }
    }
    EXPECT_EQ(20000u, plan.count);
    EXPECT_FALSE(plan.outOfMemory);
    plan.Free();
}

}  // namespace

namespace {

// After an upgrade the one log names both versions' files and both entries'
// keys; one uninstall removes them all, and the publisher folder "tEvo"
// that held only this product.
TEST(RunRemoval, OneUninstallRemovesEveryVersionAndTheEmptyPublisherFolder)
{
    FakeSystem fake;
    InstallExample(fake, DIR, "Demo 2.0");
    fake.AddFile(DIR + "\\old.txt");  // left by version 1, carried into the log
    fake.AddKey(UNINSTALL + "\\Demo 1.0", 2);
    // Version 1's records come first, as the setup carries them.
    const std::string log = "regkey=" + UNINSTALL + "\\Demo 1.0\r\nfile=" + DIR +
                            "\\old.txt\r\n" + ExampleLog(DIR, "Demo 2.0");
    Uninstall run;
    // Remove reads and removes in one call and leaves no room for SetProgramFiles, so the steps
    // are done by hand here, including the setting of g_fake.
    g_fake = &fake;
    ASSERT_TRUE(run.Read(DIR + "\\uninstall.inf", log));
    run.plan.SetProgramFiles("C:\\Program Files");
    RunRemoval(run.plan, kFakeOps);
    EXPECT_TRUE(RemovedEverything(run.plan));
    EXPECT_FALSE(fake.HasFile(DIR + "\\old.txt"));
    EXPECT_FALSE(fake.HasKey(UNINSTALL + "\\Demo 1.0"));
    EXPECT_FALSE(fake.HasKey(UNINSTALL + "\\Demo 2.0"));
    EXPECT_FALSE(fake.HasFolder("C:\\Program Files\\tEvo"));
    // Program Files is empty in the fake by now, so it would be removed if the pruning went one
    // level too far.
    EXPECT_TRUE(fake.HasFolder("C:\\Program Files"));
    char title[512];
    run.plan.Title(title, sizeof title);
    EXPECT_STREQ("Demo 2.0", title);  // the entry that runs this log
}

TEST(RunRemoval, ThePublisherFolderGoesOnlyWhenEmptyAndOnlyUnderProgramFiles)
{
    struct Case {
        const char* what;
        std::string dir;
        const char* programFiles;
        const char* otherFile;  // something else in the folders, or null
        const char* removed;    // the publisher folder tried, or null
    } cases[] = {
        {"the last product", DIR, "C:\\Program Files", nullptr, "C:\\Program Files\\tEvo"},
        {"another product stays", DIR, "C:\\Program Files",
         "C:\\Program Files\\tEvo\\Other\\x.exe", "C:\\Program Files\\tEvo"},
        {"not in Program Files", "D:\\tEvo\\Demo", "C:\\Program Files", nullptr, nullptr},
        {"no tEvo folder", "C:\\Program Files\\Demo", "C:\\Program Files", nullptr, nullptr},
        {"Program Files unknown", DIR, nullptr, nullptr, nullptr},
    };
    // Only whether removed is null is compared; the folder itself is worked out from dir. In the
    // case without a tEvo folder the parent is Program Files, which must not even be tried.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem fake;
        InstallExample(fake, c.dir);
        if (c.otherFile)
            fake.AddFile(c.otherFile);
        Uninstall run;
        g_fake = &fake;
        ASSERT_TRUE(run.Read(c.dir + "\\uninstall.inf", ExampleLog(c.dir)));
        run.plan.SetProgramFiles(c.programFiles);
        RunRemoval(run.plan, kFakeOps);
        // A parent that is tried while another product's file lies in it must still be there
        // afterwards, so the attempt and the result are checked separately.
        const std::string parent = c.dir.substr(0, c.dir.rfind('\\'));
        const bool tried =
            std::count(fake.calls.begin(), fake.calls.end(), "dir " + parent) != 0;
        EXPECT_EQ(c.removed != nullptr, tried);
        EXPECT_EQ(c.removed && !c.otherFile, !fake.HasFolder(parent));
        if (c.otherFile) {
            EXPECT_TRUE(fake.HasFile(c.otherFile));
        }
    }
}

// What the setup installed, the uninstaller removes, whatever the length.
TEST(RunRemoval, RemovesPathsLongerThanMaxPath)
{
    // The install folder has 26 characters, so this path has 26 + 1 + 200 + 1 + 100 = 328, well
    // above the 260 of MAX_PATH.
    const std::string deep = DIR + "\\" + std::string(200, 'd') + "\\" + std::string(100, 'e');
    FakeSystem fake;
    InstallExample(fake);
    fake.AddFile(deep + "\\f.txt");
    // Both long folders need a record, because only named folders are removed: if the outer one
    // were missing from the log, it would keep the install folder from being empty.
    const std::string log = ExampleLog() + "file=" + deep + "\\f.txt\r\ndir=" + deep + "\r\ndir=" +
                            DIR + "\\" + std::string(200, 'd') + "\r\n";
    Uninstall run;
    EXPECT_TRUE(run.Remove(fake, DIR + "\\uninstall.inf", log));
    EXPECT_FALSE(fake.HasFile(deep + "\\f.txt"));
    EXPECT_FALSE(fake.HasFolder(deep));
    EXPECT_FALSE(fake.HasFolder(DIR));
    // The long path is still checked in its plain form: no climbing out.
    FakeSystem other;
    InstallExample(other);
    other.AddFile("C:\\outside.txt");
    Uninstall climb;
    climb.Remove(other, DIR + "\\uninstall.inf",
                 ExampleLog() + "file=" + DIR + "\\" + std::string(300, 'x') + "\\..\\..\\..\\..\\..\\outside.txt\r\n");
    EXPECT_TRUE(other.HasFile("C:\\outside.txt"));
}

}  // namespace

namespace {

// A product whose setup put its shortcuts in its own Start-menu folder.
std::string GroupLog(const std::string& group)
{
    // Names no folder "tEvo" in the Start menu, so a shortcut found there belongs to somebody else
    // as far as this log goes.
    return "file=" + DIR + "\\uninstall.inf\r\ndir=" + DIR + "\r\nregkey=" + UNINSTALL +
           "\\Demo 1.0\r\nfile=" + DIR + "\\readme.txt\r\ndir=" + PROGRAMS + "\\" + group +
           "\r\nfile=" + PROGRAMS + "\\" + group + "\\Readme.lnk\r\ndir=" + DIR + "\r\n";
}

}  // namespace

// A group is a folder directly below Programs that the log names in a folder record; paths inside
// it are then accepted. At most four are taken: in the last case Acme, B, C and D fill the places
// and E is refused.
TEST(UninstallPlan, LetsInExactlyTheGroupFoldersTheLogNames)
{
    const std::string acme = PROGRAMS + "\\Acme";
    struct Case {
        const char* name;
        std::string records;  // after the group product's own log
        LogRecordKind kind;
        std::string value;
        bool accepted;
    } cases[] = {
        {"the group folder", "", LOG_DIR, acme, true},
        {"its shortcut", "", LOG_FILE, acme + "\\Readme.lnk", true},
        {"a shortcut in a subfolder of it", "", LOG_FILE, acme + "\\Tools\\App.lnk", true},
        {"another spelling of it", "", LOG_FILE, PROGRAMS + "\\tEvo\\..\\ACME\\Readme.lnk", true},
        {"tEvo's folder, as always", "", LOG_FILE, PROGRAMS + "\\tEvo\\Readme.lnk", true},
        {"another product's folder", "", LOG_FILE, PROGRAMS + "\\Other\\Readme.lnk", false},
        {"the Programs folder itself", "dir=" + PROGRAMS + "\r\n", LOG_DIR, PROGRAMS, false},
        {"a file in the Programs folder", "dir=" + PROGRAMS + "\r\n", LOG_FILE,
         PROGRAMS + "\\Readme.lnk", false},
        {"a folder two levels down is no group", "dir=" + PROGRAMS + "\\Other\\Deeper\r\n",
         LOG_FILE, PROGRAMS + "\\Other\\Deeper\\x.lnk", false},
        {"a climb out of the group", "", LOG_FILE, acme + "\\..\\..\\Startup\\x.lnk", false},
        {"a folder of that name elsewhere", "dir=C:\\Elsewhere\\Acme\r\n", LOG_FILE,
         "C:\\Elsewhere\\Acme\\x.lnk", false},
        {"a folder one level below the Start menu", "dir=C:\\WINDOWS\\Start Menu\\Other\r\n",
         LOG_FILE, "C:\\WINDOWS\\Start Menu\\Other\\x.lnk", false},
        {"a second group the log names (an upgrade that renamed it)",
         "dir=" + PROGRAMS + "\\Acme Tools\r\n", LOG_FILE, PROGRAMS + "\\Acme Tools\\x.lnk", true},
        {"a fifth group", "dir=" + PROGRAMS + "\\B\r\ndir=" + PROGRAMS + "\\C\r\ndir=" + PROGRAMS +
                              "\\D\r\ndir=" + PROGRAMS + "\\E\r\n",
         LOG_DIR, PROGRAMS + "\\E", false},
    };
    for (const Case& c : cases) {
        Uninstall run;
        // The path under test is itself added as the last record, after those that may open a
        // group for it.
        const std::string query = (c.kind == LOG_DIR ? "dir=" : "file=") + c.value + "\r\n";
        ASSERT_TRUE(run.Read(DIR + "\\uninstall.inf", GroupLog("Acme") + c.records + query))
            << c.name;
        // Refused records stay in the plan so that the message can name them, which means the item
        // count would not tell them apart. Find gives a negative index for them, and it also
        // accepts another spelling of a path that was let in.
        EXPECT_EQ(c.accepted,
                  run.plan.Find(c.kind, c.value.c_str(), (uint32_t)c.value.size()) >= 0)
            << c.name;
    }
}

// What the group product's setup left.
void InstallGroupProduct(FakeSystem& fake)
{
    fake.AddFile(DIR + "\\uninstall.inf");
    fake.AddFile(DIR + "\\readme.txt");
    fake.AddFile(PROGRAMS + "\\tEvo\\Demo.lnk");  // another product's, in tEvo
    fake.AddKey(UNINSTALL, 0);
    fake.AddKey(UNINSTALL + "\\Demo 1.0", 2);
}

TEST(RunRemoval, RemovesTheGroupFolderButNotAnotherProductsShortcuts)
{
    FakeSystem fake;
    InstallGroupProduct(fake);
    fake.AddFile(PROGRAMS + "\\Acme\\Readme.lnk");
    fake.AddFile(PROGRAMS + "\\Other\\Readme.lnk");  // another product's own folder
    Uninstall run;
    EXPECT_TRUE(run.Remove(fake, DIR + "\\uninstall.inf", GroupLog("Acme")));
    EXPECT_FALSE(fake.HasFolder(PROGRAMS + "\\Acme"));
    EXPECT_TRUE(fake.HasFile(PROGRAMS + "\\Other\\Readme.lnk"));
    EXPECT_TRUE(fake.HasFile(PROGRAMS + "\\tEvo\\Demo.lnk"));  // named by no record here

    // A group folder that another product's shortcut still holds stays, and
    // that is no failure of this uninstall.
    FakeSystem shared;
    InstallGroupProduct(shared);
    shared.AddFile(PROGRAMS + "\\Acme\\Readme.lnk");
    shared.AddFile(PROGRAMS + "\\Acme\\Other Product.lnk");
    Uninstall second;
    // The group folder cannot be removed but ends as shared, the same as the tEvo folder would. A
    // folder inside the install folder that still holds a foreign file is reported as left
    // instead.
    EXPECT_TRUE(second.Remove(shared, DIR + "\\uninstall.inf", GroupLog("Acme")));
    EXPECT_FALSE(shared.HasFile(PROGRAMS + "\\Acme\\Readme.lnk"));
    EXPECT_TRUE(shared.HasFile(PROGRAMS + "\\Acme\\Other Product.lnk"));
    EXPECT_EQ("Demo 1.0 was removed.", second.Outcome());
}
