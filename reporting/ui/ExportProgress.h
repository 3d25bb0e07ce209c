#pragma once
#include <QElapsedTimer>
#include <QString>

class QProgressBar;

// The busy window over a long export: a count of what is done, repainted a few times a
// second (not after every row, which would cost more than the export itself).
class ExportProgress {
public:
    explicit ExportProgress(QProgressBar* bar = nullptr);
    ~ExportProgress(); // hides the busy window
    ExportProgress(const ExportProgress&) = delete;
    ExportProgress& operator=(const ExportProgress&) = delete;

    // done of count (count 0: unknown), with a line of text.
    void step(int done, int count, const QString& text);

private:
    QProgressBar* bar_;
    QElapsedTimer shown_;
    bool begun_ = false;
};
