// SPDX-License-Identifier: MIT
#include "ExportJob.h"

#include <QElapsedTimer>

#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/stat.h>

#include <DataIO.h>

#include "convert.h"
#include "decode.h"

namespace {

// Names a conflict shows, and failures kept in words.
constexpr int names_shown = 5;
constexpr int failures_kept = 100;
// Progress at most this often: a million tiny sprites would otherwise
// flood the interface with events.
constexpr qint64 progress_ms = 50;

// `path` with every link and dot resolved; empty where it names nothing.
std::string resolved(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real != nullptr ? std::string(real.get()) : std::string();
}

// Whether `path` lies below `folder`, both already resolved. The character after the prefix must
// be a slash: "/a/b/c" is inside "/a/b", "/a/bc" is not.
bool inside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

} // namespace

ExportJob::ExportJob(const AddOn& translator, export_request request, QObject* parent)
    : QObject(parent), fTranslator(translator), fRequest(std::move(request))
{
}

// The join comes before the members go, as Run uses them until it returns; Cancel also wakes a
// worker still waiting for Decide.
ExportJob::~ExportJob()
{
    Cancel();
    if (fThread.joinable()) fThread.join();
}

void ExportJob::Start()
{
    if (!fThread.joinable()) fThread = std::thread([this] { Run(); });
}

void ExportJob::Decide(export_choice choice)
{
    std::lock_guard<std::mutex> hold(fLock);
    fChoice = choice;
    fDecided = true;
    fChanged.notify_all();
}

void ExportJob::Cancel()
{
    std::lock_guard<std::mutex> hold(fLock);
    fCancelled = true;
    fChanged.notify_all();
}

bool ExportJob::Stopping() const
{
    std::lock_guard<std::mutex> hold(fLock);
    return fCancelled;
}

// Queues `what` for the thread this object lives in, so signals are emitted there and the result
// fields need no lock.
void ExportJob::Post(std::function<void()> what)
{
    QMetaObject::invokeMethod(this, std::move(what), Qt::QueuedConnection);
}

// The worker's whole course: look for standing names, ask if there are any, write the sprites one
// by one, then post the results. The answer and the cancel flag are read under fLock; progress and
// results go back through Post.
void ExportJob::Run()
{
    const std::vector<sprite_entry>& sprites = fRequest.sprites;
    const std::string folder = fRequest.folder + "/";
    const auto out_of = [&](const sprite_entry& entry) {
        return folder + sprite_output_name(fRequest.path, entry, fRequest.count, out_format::png);
    };

    // What stands at the names already, before anything is written.
    std::vector<bool> standing(sprites.size());
    export_conflicts conflicts;
    const std::string real_folder = resolved(fRequest.folder);
    for (size_t i = 0; i < sprites.size() && !Stopping(); ++i) {
        const std::string out = out_of(sprites[i]);
        struct stat st;
        // lstat sees the link itself, so a dangling link counts as standing.
        if (::lstat(out.c_str(), &st) != 0) continue;
        standing[i] = true;
        if (conflicts.first.size() < names_shown)
            conflicts.first << QString::fromStdString(out.substr(folder.size()));
        ++conflicts.count;
        if (S_ISLNK(st.st_mode)) {
            ++conflicts.links;
            // A link that resolves to nothing gives an empty path and is counted as outside.
            if (!inside(resolved(out), real_folder)) ++conflicts.outside;
        }
    }
    // With no conflict nothing is asked and replace lets the loop run; `standing` is then all
    // false, so each name is still written with at_target::keep.
    export_choice choice = export_choice::replace;
    if (conflicts.count > 0 && !Stopping()) {
        Post([this, conflicts] { emit Conflicts(conflicts); });
        std::unique_lock<std::mutex> hold(fLock);
        // The flags are tested under the lock, so an answer that comes before the wait is not
        // lost.
        fChanged.wait(hold, [this] { return fDecided || fCancelled; });
        choice = fCancelled ? export_choice::cancel : fChoice;
    }

    QStringList failures;
    size_t failed = 0, written = 0, done = 0;
    QElapsedTimer since;
    since.start();
    const auto failure = [&](const std::string& message) {
        if (failures.size() < failures_kept) failures << QString::fromStdString(message);
        ++failed;
    };
    if (choice != export_choice::cancel) {
        const auto total = qint64(sprites.size());
        Post([this, total] { emit Progress(0, total); });
    }
    // `done` also advances past skipped and failed sprites: with 10 sprites of which 3 stand and
    // are kept, it ends at 10 with at most 7 written.
    for (; choice != export_choice::cancel && done < sprites.size() && !Stopping(); ++done) {
        if (since.elapsed() >= progress_ms) {
            since.restart();
            const auto at = qint64(done), total = qint64(sprites.size());
            Post([this, at, total] { emit Progress(at, total); });
        }
        if (standing[done] && choice == export_choice::keep) continue;
        const sprite_entry& entry = sprites[done];
        const std::string label = fRequest.source->Label(entry);
        try {
            // As convert --all writes it: the sprite as a one-sprite file,
            // through the add-on, into the PNG writer. A name found free
            // is never taken from what appeared there since.
            OneSpriteIO stream(*fRequest.source, entry);
            const result r = convert_stream(fTranslator, stream, label, out_of(entry), out_format::png,
                                            in_process_memory_budget,
                                            standing[done] ? at_target::replace : at_target::keep);
            if (r.what == outcome::ok)
                ++written;
            else
                failure(r.message);
        } catch (const std::bad_alloc&) {
            // Running out of memory costs this sprite only; the loop goes on with the next.
            failure(fail(outcome::no_memory, label).message);
        }
    }
    // A Cancel that comes after the last sprite changes nothing: `done` has reached the total and
    // the export counts as complete.
    const bool cancelled = choice == export_choice::cancel || done < sprites.size();
    // Captured by copy, as Run's locals may be gone when this runs. The fields are set before the
    // signals, so a slot on Finished reads final results.
    Post([this, cancelled, written, failures, failed, done] {
        fCancelledSeen = cancelled;
        fWritten = written;
        fFailures = failures;
        fFailureCount = failed;
        fDone = true;
        emit Progress(qint64(done), qint64(Total()));
        emit Finished();
    });
}
