#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// Message boxes and Yes/No questions. The program shows real boxes; tests install
// RecordingDialogs, answer the questions and read what was shown.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void message(const QString& text) = 0;  // plain notice with "OK"
    virtual void warning(const QString& text) = 0;  // warning box
    virtual void error(const QString& text) = 0;    // error box
    virtual bool question(const QString& text) = 0; // Yes (true) / No (false)
};

Dialogs& dialogs();
// Installs another implementation (not owned); nullptr restores the default.
void setDialogs(Dialogs* d);

class RecordingDialogs : public Dialogs {
public:
    void message(const QString& text) override { shown << text; }
    void warning(const QString& text) override { shown << text; }
    void error(const QString& text) override { shown << text; }
    bool question(const QString& text) override
    {
        asked << text;
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }
    QStringList shown;   // messages, warnings and errors in order
    QStringList asked;   // questions in order
    QList<bool> answers; // answers to give, first to last
    bool defaultAnswer = true;
};

} // namespace platform
