#include "appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include <array>

// The window's icon lives in the editor library's resources; a static library's resources are
// linked in only when something names them. Registered once per process.
static void InitEditorResources() {
    static bool registered = false;
    if (registered) return;
    Q_INIT_RESOURCE(editor);
    registered = true;
}

namespace editor {

namespace {

// The system's style with a slimmer drop-down button on lists, as on the desktop the layout
// was drawn for, so that the longest entries ("2B Group lighting") fit the narrow lists.
class CompactListStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        if (control == CC_ComboBox && (sub == SC_ComboBoxArrow || sub == SC_ComboBoxEditField)) {
            constexpr int kButton = 15;
            constexpr int kFrame = 2;
            const QRect r = option->rect;
            const QRect rect = sub == SC_ComboBoxArrow
                                   ? QRect(r.right() - kButton + 1, r.top(), kButton, r.height())
                                   : QRect(r.left() + kFrame, r.top() + kFrame,
                                           r.width() - kButton - kFrame, r.height() - 2 * kFrame);
            return visualRect(option->direction, r, rect);
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
};

// The program's icon from the editor's resources; each size is decoded only when the window
// system first asks for it, not while the window is being built.
class ResourceIconEngine : public QIconEngine {
  public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        Source& source = SourceFor(size);
        if (source.pixmap.isNull()) source.pixmap.load(source.path);
        if (source.pixmap.size() == size) return source.pixmap;
        return source.pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const Source& source : sources_)
            sizes << source.size;
        return sizes;
    }
    QIconEngine* clone() const override { return new ResourceIconEngine(*this); }

  private:
    struct Source {
        QSize size;
        QString path;
        QPixmap pixmap;
    };
    // The smallest picture at least as large as asked for, else the largest.
    Source& SourceFor(const QSize& size) {
        for (Source& source : sources_) {
            if (source.size.width() >= size.width() && source.size.height() >= size.height()) {
                return source;
            }
        }
        return sources_.back();
    }
    std::array<Source, 2> sources_{{
        {QSize(64, 64), QStringLiteral(":/icons/quorvel-unit-editor-64.png"), {}},
        {QSize(256, 256), QStringLiteral(":/icons/quorvel-unit-editor-256.png"), {}},
    }};
};

}  // namespace

QFont ChooseWindowFont() {
    QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (const QString& candidate : {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")}) {
        if (QFontDatabase::hasFamily(candidate)) {
            family = candidate;
            break;
        }
    }
    QFont font(family);
    font.setPointSize(8);
    return font;
}

const QFont& WindowFont() {
    static const QFont font = ChooseWindowFont();
    return font;
}

// The lists' slimmer button comes from a proxy of the application's style, installed once: a
// style set on each list instead would make every list build its popup at once.
void UseCompactListStyle() {
    if (dynamic_cast<CompactListStyle*>(QApplication::style())) return;
    QApplication::setStyle(new CompactListStyle(QApplication::style()->name()));
}

QIcon ProgramIcon() {
    InitEditorResources();
    return QIcon(new ResourceIconEngine);
}

}  // namespace editor
