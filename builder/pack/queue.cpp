#include "builder/pack/queue.h"

#include <atomic>
#include <deque>
#include <memory>

#include "builder/compress/solid_encoder.h"
#include "builder/sys/file_io.h"
#include "builder/sys/threads.h"

namespace {

// File bytes read ahead of the writer, per thread: enough queued segments to
// keep every thread busy while an earlier node finishes. A larger file is
// still read, alone.
const uint64_t kAheadBytesPerJob = 4 * kSegmentBytes;

// A node between reading and writing.
struct Job {
    size_t entry = 0;
    std::vector<uint8_t> data;
    BlockCoder coder;
    size_t segmentsLeft = 0;
    std::vector<uint8_t> block;
    bool coded = false;
};

}  // namespace

unsigned DefaultJobs()
{
    unsigned cores = BuilderThread::hardware_concurrency();
    return cores ? cores : 1;
}

PackQueue::PackQueue(PackageWriter& writer, unsigned jobs)
    : writer_(writer), jobs_(jobs > 1 ? jobs : 1)
{
}

void PackQueue::Add(uint32_t key, std::vector<uint8_t> data, uint32_t childCount,
                    const std::string& what)
{
    uint64_t size = data.size();
    entries_.push_back({key, childCount, what, std::string(), size, std::move(data)});
}

void PackQueue::AddFile(uint32_t key, const std::string& path, uint64_t size, uint32_t childCount)
{
    entries_.push_back({key, childCount, path, path, size, {}});
}

SolidEffort SolidEffortFor(CompressLevel level)
{
    return level == CompressLevel::Fast ? SolidEffortFast() : SolidEffortBest();
}

bool PackQueue::RunSolid(ProgressLine* progress, std::string& error)
{
    size_t files = 0, filesRead = 0;
    uint64_t fileBytes = 0, readBytes = 0;
    for (const Entry& e : entries_)
        if (!e.path.empty())
            ++files, fileBytes += e.size;
    std::vector<const std::vector<uint8_t>*> coded;
    for (Entry& e : entries_) {
        if (!e.path.empty()) {
            if (!ReadWholeFile(e.path, e.data, error))
                return false;
            ++filesRead;
            readBytes += e.data.size();
        }
        if (writer_.Compresses(e.data.size()))
            coded.push_back(&e.data);
    }
    if (progress)
        progress->Update(0, files, 0, fileBytes);
    std::vector<std::vector<uint8_t>> blocks =
        EncodeSolidBlocks(coded, SolidEffortFor(writer_.level), jobs_);
    size_t next = 0, filesDone = 0;
    for (Entry& e : entries_) {
        std::vector<uint8_t> block;
        if (writer_.Compresses(e.data.size()))
            block = std::move(blocks[next++]);
        if (!writer_.AddCodedNode(e.key, std::move(e.data), std::move(block), e.childCount,
                                  e.what)) {
            error = writer_.error;
            return false;
        }
        if (!e.path.empty())
            ++filesDone;
    }
    if (progress)
        progress->Update(filesDone, files, readBytes, fileBytes);
    return true;
}

bool PackQueue::Run(ProgressLine* progress, std::string& error)
{
    if (writer_.format == 2)
        return RunSolid(progress, error);
    size_t files = 0, filesDone = 0;
    uint64_t fileBytes = 0;
    for (const Entry& e : entries_)
        if (!e.path.empty())
            ++files, fileBytes += e.size;

    // Everything below is guarded by `mutex`, except a job's coder while one
    // of its segments is being coded and the counter of coded bytes.
    BuilderMutex mutex;
    BuilderCondition workReady, progressMade;
    std::deque<std::unique_ptr<Job>> open;     // read, not yet written, in stream order
    std::deque<std::pair<Job*, size_t>> work;  // segments not yet started, in stream order
    uint64_t openBytes = 0;
    bool stopping = false;
    std::atomic<uint64_t> codedBytes{0};  // file bytes coded, for the progress line

    // Codes the next segment; whoever codes a node's last segment joins its
    // block. Called and returns with the lock held.
    auto codeOne = [&](std::unique_lock<BuilderMutex>& lock) {
        Job* job = work.front().first;
        size_t segment = work.front().second;
        work.pop_front();
        lock.unlock();
        job->coder.CodeSegment(segment);
        if (!entries_[job->entry].path.empty())
            codedBytes += job->coder.SegmentSize(segment);
        lock.lock();
        bool last = --job->segmentsLeft == 0;
        if (last) {
            lock.unlock();
            std::vector<uint8_t> block = job->coder.Join();
            lock.lock();
            job->block = std::move(block);
            job->coded = true;
        }
        progressMade.notify_one();
    };
    // A thread the system would not start is left out; with none at all the
    // segments are coded here, as for one job.
    std::vector<BuilderThread> threads;
    for (unsigned i = 0; jobs_ > 1 && i < jobs_; ++i) {
        BuilderThread worker([&] {
            std::unique_lock<BuilderMutex> lock(mutex);
            for (;;) {
                workReady.wait(lock, [&] { return stopping || !work.empty(); });
                if (stopping)
                    return;
                codeOne(lock);
            }
        });
        if (Started(worker))
            threads.push_back(std::move(worker));
    }

    bool ok = true;
    size_t next = 0;
    std::unique_lock<BuilderMutex> lock(mutex);
    while (ok) {
        // Hand the finished nodes at the front to the writer, in order.
        while (ok && !open.empty() && open.front()->coded) {
            std::unique_ptr<Job> job = std::move(open.front());
            open.pop_front();
            openBytes -= job->data.size();
            lock.unlock();
            Entry& e = entries_[job->entry];
            ok = writer_.AddCodedNode(e.key, std::move(job->data), std::move(job->block),
                                      e.childCount, e.what);
            if (!ok)
                error = writer_.error;
            lock.lock();
            if (!e.path.empty())
                ++filesDone;
        }
        if (!ok || (next == entries_.size() && open.empty()))
            break;

        bool readNext =
            next < entries_.size() && work.size() < jobs_ &&
            (open.empty() || openBytes + entries_[next].size <= kAheadBytesPerJob * jobs_);
        if (readNext) {
            lock.unlock();
            auto job = std::make_unique<Job>();
            job->entry = next;
            Entry& e = entries_[next++];
            if (e.path.empty())
                job->data = std::move(e.data);
            else
                ok = ReadWholeFile(e.path, job->data, error);
            if (ok && writer_.Compresses(job->data.size())) {
                job->coder.Start(job->data.data(), job->data.size(), writer_.level);
                job->segmentsLeft = job->coder.SegmentCount();
            }
            if (ok && job->segmentsLeft == 0 && !e.path.empty())
                codedBytes += job->data.size();
            lock.lock();
            if (!ok)
                break;
            job->coded = job->segmentsLeft == 0;
            for (size_t i = 0; i < job->segmentsLeft; ++i)
                work.emplace_back(job.get(), i);
            openBytes += job->data.size();
            open.push_back(std::move(job));
            workReady.notify_all();
            continue;
        }
        if (threads.empty() && !work.empty())
            codeOne(lock);
        else
            progressMade.wait_for(lock, std::chrono::milliseconds(200));
        if (progress)
            progress->Update(filesDone, files, codedBytes, fileBytes);
    }
    stopping = true;
    work.clear();
    workReady.notify_all();
    lock.unlock();
    for (BuilderThread& t : threads)
        t.join();
    if (progress && ok)
        progress->Update(filesDone, files, codedBytes, fileBytes);
    return ok;
}
