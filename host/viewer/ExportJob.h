// SPDX-License-Identifier: MIT
// Sprites of one file exported as PNG into a folder, off the interface
// thread: names as `convert --all` makes them, what already stands at a
// name replaced only when the user agreed, and never written through (a
// link planted at a name is replaced itself, what it names is left alone),
// progress as it goes, and a Cancel that stops it between sprites.
#ifndef HOST_VIEWER_EXPORT_JOB_H
#define HOST_VIEWER_EXPORT_JOB_H

#include <QObject>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "addon.h"
#include "sprite_source.h"

// What to export: sprites of the file at `path` (of `count` in all),
// named after it, into `folder`, each read from `source` where it lies.
struct export_request {
    std::string path;
    std::string folder;
    std::vector<sprite_entry> sprites;
    size_t count = 0; // sprites in the file, for the width of the index in the names
    std::shared_ptr<const SpriteSource> source;
};

// What already stands at some of the names, found before anything is written.
struct export_conflicts {
    size_t count = 0;
    QStringList first;  // the first few names
    size_t links = 0;   // of them symbolic links
    size_t outside = 0; // of them links to somewhere outside the folder
};

enum class export_choice { replace, keep, cancel };

class ExportJob : public QObject {
    Q_OBJECT

  public:
    // `translator` decodes in full colour and outlives the job.
    ExportJob(const AddOn& translator, export_request request, QObject* parent = nullptr);
    // Cancels the work and waits for it.
    ~ExportJob() override;

    void Start();
    // The answer to Conflicts: replace what stands at those names, keep it
    // (writing the others), or write nothing.
    void Decide(export_choice choice);
    // Stops before the next sprite; what is written stays, whole.
    void Cancel();

    size_t Total() const { return fRequest.sprites.size(); }
    bool Done() const { return fDone; }
    bool Cancelled() const { return fCancelledSeen; }
    size_t Written() const { return fWritten; }
    // The messages of the sprites that failed (the first hundred), and how
    // many failed.
    const QStringList& Failures() const { return fFailures; }
    size_t FailureCount() const { return fFailureCount; }

  signals:
    void Progress(qint64 done, qint64 total);
    // Some names stand already: Decide says what to do with them.
    void Conflicts(const export_conflicts& conflicts);
    void Finished();

  private:
    void Run();
    bool Stopping() const;
    void Post(std::function<void()> what);

    const AddOn& fTranslator;
    const export_request fRequest;
    std::thread fThread;

    // Shared with the worker.
    mutable std::mutex fLock;
    std::condition_variable fChanged;
    bool fCancelled = false;
    bool fDecided = false;
    export_choice fChoice = export_choice::cancel;

    // The interface thread's, from what the worker posts.
    bool fDone = false;
    bool fCancelledSeen = false;
    size_t fWritten = 0;
    QStringList fFailures;
    size_t fFailureCount = 0;
};

Q_DECLARE_METATYPE(export_conflicts)

#endif
