// Shared by the window's tests: the base of every window test, which records the error boxes
// and beeps of each test row instead of showing them and fails a row that showed a message it
// did not take; a shown, active TForm1; records built byte by byte; army files in a temporary
// folder.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework.h"
#include "frmMain.h"
#include "program.h"
#include "record.h"

// Records what the framework would have shown or sounded.
struct FrameworkRecorder {
    QStringList errors;
    int beeps = 0;
    FrameworkRecorder() {
        framework::SetErrorBoxFunction([this](QWidget*, const QString& m) { errors << m; });
        framework::SetBeepFunction([this] { ++beeps; });
    }
    ~FrameworkRecorder() {
        framework::SetErrorBoxFunction(nullptr);
        framework::SetBeepFunction(nullptr);
    }
    FrameworkRecorder(const FrameworkRecorder&) = delete;
    FrameworkRecorder& operator=(const FrameworkRecorder&) = delete;
};

// The base of the window's test classes. Each row runs with a fresh recorder; a message the row
// did not take with TakeErrors() fails it by name in cleanup(), so an unexpected failure is a
// failed row, never a modal box that blocks the test.
class WindowTest : public QObject {
    Q_OBJECT

  protected:
    // The messages shown since the row began (or since the last call), with their full stops.
    QStringList TakeErrors() { return std::exchange(recorder_->errors, {}); }
    int Beeps() const { return recorder_->beeps; }
    // For the rest of the row the real error box is shown.
    void UseRealErrorBox() { framework::SetErrorBoxFunction(nullptr); }

  private slots:
    void initTestCase() { editor::NameApplication("test"); }
    void init() { recorder_ = std::make_unique<FrameworkRecorder>(); }
    void cleanup() {
        const QStringList unexpected = std::exchange(recorder_->errors, {});
        recorder_.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(QStringLiteral("error box: ") +
                                                  unexpected.join(QStringLiteral(" | "))));
    }

  private:
    std::unique_ptr<FrameworkRecorder> recorder_;
};

// A window as the user meets it: shown and active, so the keyboard focus is real.
inline std::unique_ptr<TForm1> OpenWindow(const std::vector<std::string>& args = {}) {
    auto form = std::make_unique<TForm1>(args);
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("window did not become active");
    return form;
}

template <typename T>
T* Control(const TForm1& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromUtf8(name));
    if (!w) qFatal("no control %s", name);
    return w;
}

// What a field shows: an edit's text or a list's selected entry (empty text without selection).
inline QString ShownIn(const TForm1& form, const QString& name) {
    QWidget* w = form.findChild<QWidget*>(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        return p->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
    }
    qFatal("no field %s", qPrintable(name));
}

// A record with every mapped field in the form the editor writes and the given changes.
inline army::TArmyRecord Record(
    std::initializer_list<std::pair<army::ArmyField, std::string>> texts,
    std::initializer_list<std::pair<army::ArmyField, int>> numbers = {}) {
    army::TArmyRecord rec{};
    for (const auto& [field, text] : texts)
        army::StrToField(rec, field, text);
    for (const auto& [field, value] : numbers)
        army::PutNumber(rec, field, value);
    return rec;
}

inline std::string BytesOf(const army::TArmyRecord& rec) {
    const auto bytes = army::RecordBytes(rec);
    return std::string(bytes.begin(), bytes.end());
}

// Writes raw bytes to a file in the folder; returns its path.
inline std::string WriteFile(const QTemporaryDir& dir, const char* name, const std::string& bytes) {
    const std::string path = dir.filePath(QString::fromUtf8(name)).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
