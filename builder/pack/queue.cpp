#include "builder/pack/queue.h"

#include <atomic>
#include <deque>
#include <memory>

#include "builder/compress/solid_encoder.h"
#include "builder/pack/program_code.h"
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

// One Run(): the nodes between reading and writing and the threads coding
// them. `work_` and each job's segmentsLeft, block and coded are guarded by
// `mutex_`; a job's coder is not (its segments are coded apart and joined
// under the coder's own lock). The `open_` queue itself, `next_`,
// `openBytes_` and `filesDone_` belong to the thread that calls Run(), the
// one that reads and writes.
class PackQueue::Coding {
public:
    Coding(PackQueue& queue, std::string& error) : queue_(queue), error_(error)
    {
        for (const Entry& e : queue_.entries_)
            if (!e.path.empty())
                ++files_, fileBytes_ += e.size;
    }

    // A thread the system would not start is left out; with none at all the
    // segments are coded on the calling thread, as for one job.
    void StartThreads()
    {
        for (unsigned i = 0; queue_.jobs_ > 1 && i < queue_.jobs_; ++i) {
            BuilderThread worker([this] {
                Job* job;
                size_t segment;
                while (TakeSegment(job, segment))
                    Code(job, segment);
            });
            if (Started(worker))
                threads_.push_back(std::move(worker));
        }
    }

    void StopThreads()
    {
        {
            std::lock_guard<BuilderMutex> lock(mutex_);
            stopping_ = true;
            work_.clear();
        }
        workReady_.notify_all();
        for (BuilderThread& t : threads_)
            t.join();
    }

    // Hands the coded nodes at the front to the writer, in stream order.
    // False when the writer fails.
    bool HandToWriter()
    {
        for (;;) {
            std::unique_ptr<Job> job;
            {
                std::lock_guard<BuilderMutex> lock(mutex_);
                if (open_.empty() || !open_.front()->coded)
                    return true;
                job = std::move(open_.front());
                open_.pop_front();
            }
            openBytes_ -= job->data.size();
            Entry& e = queue_.entries_[job->entry];
            if (!queue_.writer_.AddCodedNode(e.key, std::move(job->data), std::move(job->block),
                                             e.childCount, e.what)) {
                error_ = queue_.writer_.error;
                return false;
            }
            if (!e.path.empty())
                ++filesDone_;
        }
    }

    enum class Step { Done, ReadNext, CodeHere, Waited };
    // What the calling thread does next: every node written, read the next
    // one while the threads have room for it, code a segment itself when it
    // has no threads, or else wait a moment for the threads.
    Step NextStep()
    {
        std::unique_lock<BuilderMutex> lock(mutex_);
        const std::vector<Entry>& entries = queue_.entries_;
        if (next_ == entries.size() && open_.empty())
            return Step::Done;
        if (next_ < entries.size() && work_.size() < queue_.jobs_ &&
            (open_.empty() || openBytes_ + entries[next_].size <= kAheadBytesPerJob * queue_.jobs_))
            return Step::ReadNext;
        if (threads_.empty() && !work_.empty())
            return Step::CodeHere;
        if (!open_.empty() && !open_.front()->coded)
            progressMade_.wait_for(lock, std::chrono::milliseconds(200));
        return Step::Waited;
    }

    // Reads the next node and queues its segments. False when it cannot be read.
    bool ReadNext()
    {
        auto job = std::make_unique<Job>();
        job->entry = next_;
        Entry& e = queue_.entries_[next_++];
        if (e.path.empty())
            job->data = std::move(e.data);
        else if (!ReadWholeFile(e.path, job->data, error_))
            return false;
        if (queue_.writer_.Compresses(job->data.size())) {
            job->coder.Start(job->data.data(), job->data.size(), queue_.writer_.level);
            job->segmentsLeft = job->coder.SegmentCount();
        }
        if (job->segmentsLeft == 0 && !e.path.empty())
            codedBytes_ += job->data.size();
        openBytes_ += job->data.size();
        {
            std::lock_guard<BuilderMutex> lock(mutex_);
            job->coded = job->segmentsLeft == 0;
            for (size_t i = 0; i < job->segmentsLeft; ++i)
                work_.emplace_back(job.get(), i);
            open_.push_back(std::move(job));
        }
        workReady_.notify_all();
        return true;
    }

    // Codes the next segment on the calling thread.
    void CodeHere()
    {
        Job* job;
        size_t segment;
        {
            std::lock_guard<BuilderMutex> lock(mutex_);
            job = work_.front().first;
            segment = work_.front().second;
            work_.pop_front();
        }
        Code(job, segment);
    }

    void ReportProgress(ProgressLine& progress) const
    {
        progress.Update(filesDone_, files_, codedBytes_, fileBytes_);
    }

private:
    // A worker's wait for the next segment. False when the run is stopping.
    bool TakeSegment(Job*& job, size_t& segment)
    {
        std::unique_lock<BuilderMutex> lock(mutex_);
        workReady_.wait(lock, [&] { return stopping_ || !work_.empty(); });
        if (stopping_)
            return false;
        job = work_.front().first;
        segment = work_.front().second;
        work_.pop_front();
        return true;
    }

    // Codes one segment; whoever codes a node's last segment joins its block.
    void Code(Job* job, size_t segment)
    {
        job->coder.CodeSegment(segment);
        if (!queue_.entries_[job->entry].path.empty())
            codedBytes_ += job->coder.SegmentSize(segment);
        bool last;
        {
            std::lock_guard<BuilderMutex> lock(mutex_);
            last = --job->segmentsLeft == 0;
        }
        if (last) {
            std::vector<uint8_t> block = job->coder.Join();
            std::lock_guard<BuilderMutex> lock(mutex_);
            job->block = std::move(block);
            job->coded = true;
        }
        progressMade_.notify_one();
    }

    PackQueue& queue_;
    std::string& error_;
    BuilderMutex mutex_;
    BuilderCondition workReady_, progressMade_;
    std::deque<std::unique_ptr<Job>> open_;     // read, not yet written, in stream order
    std::deque<std::pair<Job*, size_t>> work_;  // segments not yet started, in stream order
    bool stopping_ = false;
    size_t next_ = 0;  // the next entry to read
    uint64_t openBytes_ = 0;
    size_t files_ = 0, filesDone_ = 0;
    uint64_t fileBytes_ = 0;
    std::atomic<uint64_t> codedBytes_{0};  // file bytes coded, for the progress line
    std::vector<BuilderThread> threads_;
};

namespace {

SolidEffort SolidEffortFor(CompressLevel level)
{
    return level == CompressLevel::Fast ? SolidEffortFast() : SolidEffortBest();
}

}  // namespace

// The second format's run: each node read and counted in stream order,
// put into the text (or coded on its own), and written once its block is
// done.
class PackQueue::SolidCoding {
public:
    SolidCoding(PackQueue& queue, std::string& error)
        : queue_(queue), writer_(queue.writer_), error_(error),
          encoder_(SolidEffortFor(writer_.level), queue.jobs_, CountInputs())
    {
    }

    bool Run(ProgressLine* progress)
    {
        if (progress)
            progress->Update(0, files_, 0, fileBytes_);
        for (size_t i = 0; i < queue_.entries_.size(); ++i) {
            if (!Queue(i) || !WriteReady())
                return false;
            if (progress)
                progress->Update(filesDone_, files_, readBytes_, fileBytes_);
        }
        encoder_.Finish();
        if (!WriteReady())
            return false;
        if (progress)
            progress->Update(filesDone_, files_, readBytes_, fileBytes_);
        return true;
    }

private:
    // Read and counted, not yet written: a coded node waits for its block,
    // a plain one (and every one after it) with its data.
    struct Waiting {
        size_t entry;
        bool coded;  // in the text: its block comes from the encoder
        std::vector<uint8_t> data;
        bool compressed = false;  // `data` is a first-format block
    };

    // In the streamed form only the files' contents join the text: the
    // installer reads every other node at start-up, before it expands any
    // of them, so those go in the first format, each on its own.
    bool JoinsText(const Entry& e, size_t n) const
    {
        return writer_.Compresses(n) && (!writer_.streamed || !e.path.empty());
    }

    // The files for the progress line; answers the bytes of the text.
    uint64_t CountInputs()
    {
        uint64_t textBytes = 0;
        for (const Entry& e : queue_.entries_) {
            if (!e.path.empty())
                ++files_, fileBytes_ += e.size;
            if (JoinsText(e, e.size))
                textBytes += e.size;
        }
        return textBytes;
    }

    // Reads the node's data, counts it and hands it to the encoder, or codes
    // it on its own in the first format.
    bool Queue(size_t i)
    {
        Entry& e = queue_.entries_[i];
        std::vector<uint8_t> data = std::move(e.data);
        if (!e.path.empty()) {
            if (!ReadWholeFile(e.path, data, error_))
                return false;
            readBytes_ += data.size();
        }
        const bool coded = JoinsText(e, data.size());
        const ProgramCode code = coded ? FindProgramCode(data) : ProgramCode();
        writer_.CountNode(e.key, data.data(), data.size(), e.childCount, !code.ranges.empty());
        bool compressed = false;
        if (coded) {
            // The encoder keeps its own copy, filtered, as long as its
            // window needs it.
            encoder_.Add(data.data(), data.size(), code);
            std::vector<uint8_t>().swap(data);
            encoder_.CodeWholeSegments();
        } else if (writer_.Compresses(data.size())) {
            std::vector<uint8_t> block = PackBlock(data.data(), data.size(), writer_.level);
            compressed = !block.empty() && block.size() < data.size();
            if (compressed)
                data = std::move(block);
        }
        waiting_.push_back(Waiting{i, coded, std::move(data), compressed});
        return true;
    }

    // Writes the waiting nodes whose blocks are done, in order.
    bool WriteReady()
    {
        for (; !waiting_.empty(); waiting_.pop_front()) {
            Waiting& w = waiting_.front();
            std::vector<uint8_t> block;
            if (w.coded && !encoder_.Take(block))
                return true;
            const Entry& e = queue_.entries_[w.entry];
            if (!writer_.PutCountedNode(e.key, std::move(w.coded ? block : w.data),
                                        w.coded || w.compressed, e.childCount, e.what)) {
                error_ = writer_.error;
                return false;
            }
            if (!e.path.empty())
                ++filesDone_;
        }
        return true;
    }

    PackQueue& queue_;
    PackageWriter& writer_;
    std::string& error_;
    size_t files_ = 0, filesDone_ = 0;
    uint64_t fileBytes_ = 0, readBytes_ = 0;
    SolidEncoder encoder_;
    std::deque<Waiting> waiting_;
};

bool PackQueue::RunSolid(ProgressLine* progress, std::string& error)
{
    return SolidCoding(*this, error).Run(progress);
}

bool PackQueue::Run(ProgressLine* progress, std::string& error)
{
    if (writer_.format == 2)
        return RunSolid(progress, error);
    Coding coding(*this, error);
    coding.StartThreads();
    bool ok = true;
    while (ok) {
        if (!coding.HandToWriter()) {
            ok = false;
            break;
        }
        Coding::Step step = coding.NextStep();
        if (step == Coding::Step::Done)
            break;
        if (step == Coding::Step::ReadNext) {
            ok = coding.ReadNext();
            continue;
        }
        if (step == Coding::Step::CodeHere)
            coding.CodeHere();
        if (progress)
            coding.ReportProgress(*progress);
    }
    coding.StopThreads();
    if (progress && ok)
        coding.ReportProgress(*progress);
    return ok;
}
