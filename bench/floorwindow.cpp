/*
 * Builds the benchmark's baseline window. The constructor first applies whichever optional extras
 * are requested: the editor's window font, the editor's icon, or one shared list style. It then
 * makes a fixed-size client area and places a bare control for each catalogue field at the
 * editor's placement. A second pass adds the labels, and the File menu and title come last.
 */
#include "floorwindow.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>

#include <string_view>

#include "appearance.h"
#include "fieldcatalogue.h"
#include "inputrules.h"
#include "layout.h"
#include "record.h"

namespace {

// A field's control as the floor has it: the widget alone, with the initial text or entries.
QWidget* PlainControl(const army::EditField& field, QWidget* client, QProxyStyle* listStyle) {
    // Name fields start as "New Unit" and Number fields start with the field's initialText. Every
    // other kind becomes a combo box filled with the field's entries.
    switch (field.kind) {
        case army::ValueKind::Name:
            return new QLineEdit(QStringLiteral("New Unit"), client);
        case army::ValueKind::Description:
            return new QPlainTextEdit(client);
        case army::ValueKind::Number:
            return new QLineEdit(QString::fromUtf8(field.initialText), client);
        default: {
            auto* combo = new QComboBox(client);
            // listStyle is null unless the extra was requested. When it is set, this one style
            // object is shared by every combo box.
            if (listStyle) combo->setStyle(listStyle);
            for (std::string_view entry : field.entries)
                combo->addItem(QString::fromUtf8(entry));
            return combo;
        }
    }
}

}  // namespace

FloorWindow::FloorWindow(FloorExtras extras, QWidget* parent) : QMainWindow(parent) {
    if (extras.fontLookup) setFont(editor::ChooseWindowFont());
    if (extras.windowIcon) {
        QIcon icon;
        icon.addFile(QStringLiteral(QUORVEL_ICON_DIR "/quorvel-unit-editor-64.png"));
        icon.addFile(QStringLiteral(QUORVEL_ICON_DIR "/quorvel-unit-editor-256.png"));
        setWindowIcon(icon);
    }
    QProxyStyle* listStyle = nullptr;
    if (extras.listStyle) {
        // Parented to the window so it is destroyed with it, since QWidget::setStyle does not take
        // ownership of the style.
        listStyle = new QProxyStyle;
        listStyle->setParent(this);
    }
    auto* client = new QWidget(this);
    client->setFixedSize(editor::kClientWidth, editor::kClientHeight);
    setCentralWidget(client);
    // SetFixedSize makes the window follow the client's fixed size, so it cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The same fields and labels at the same places as the editor's window, so both windows
    // paint the same area; the labels over the fields, as there.
    for (const army::EditField& field : army::FieldCatalogue) {
        // Every catalogue control is expected to have a placement, because the result is
        // dereferenced unchecked.
        const editor::Placement& p = *editor::PlacementOf(field.control);
        PlainControl(field, client, listStyle)->setGeometry(p.x, p.y, p.width, p.height);
    }
    // Labels are created after all controls, so as later siblings they stack above the fields.
    for (const army::EditField& field : army::FieldCatalogue) {
        const editor::Placement& p = *editor::PlacementOf(field.control);
        if (!p.label) continue;
        // The Description label shows the character counter at zero instead of the field's label.
        const QString text = field.kind == army::ValueKind::Description
                                 ? qtfront::DescriptionCounterText(0)
                                 : QString::fromUtf8(field.label);
        auto* label = new QLabel(text, client);
        label->move(p.labelX, p.labelY);
        label->adjustSize();
    }

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Create New"));
    file->addAction(QStringLiteral("&Open"));
    file->addAction(QStringLiteral("&Save"));
    file->addAction(QStringLiteral("Save &As..."));
    file->addSeparator();
    file->addAction(QStringLiteral("&Exit"));
    setWindowTitle(QStringLiteral("New Unit - Quorvel Unit Editor"));
    // This runs after the menu bar is added, so the window's height includes it.
    adjustSize();
}
