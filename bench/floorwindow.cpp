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

#include <span>
#include <string_view>

#include "appearance.h"
#include "armytypes.h"

namespace {

struct Rect {
    int x, y, width, height;
};

struct Label {
    const char* text;
    int x, y;
};

// The same geometry as the editor's window, so both windows paint the same area.
constexpr Rect kName{8, 21, 121, 21};
constexpr Rect kDescription{8, 67, 209, 72};
constexpr Rect kNumeric[] = {
    {251, 20, 43, 21},  {312, 21, 43, 21}, {371, 21, 43, 21}, {430, 21, 43, 21}, {488, 21, 43, 21},
    {252, 65, 43, 21},  {313, 64, 43, 21}, {370, 64, 43, 21}, {430, 64, 43, 21}, {369, 112, 43, 21},
    {369, 158, 43, 21}, {93, 158, 40, 21}, {145, 21, 71, 21},
};
constexpr Rect kLists[] = {
    {251, 112, 110, 21}, {252, 158, 110, 21}, {436, 112, 97, 21}, {436, 158, 97, 21},
    {9, 158, 76, 21},    {143, 158, 76, 21},  {9, 208, 97, 21},   {123, 208, 97, 21},
    {237, 208, 97, 21},  {355, 208, 97, 21},
};
constexpr Label kLabels[] = {
    {"Name", 8, 5},
    {"Strength", 250, 4},
    {"Hits", 314, 4},
    {"Move", 374, 4},
    {"View", 434, 4},
    {"Medal", 488, 4},
    {"Cost", 253, 50},
    {"Turns", 313, 50},
    {"Setup", 373, 50},
    {"Upkeep", 434, 49},
    {"Special Ability", 253, 97},
    {"Value", 370, 98},
    {"Combat Bonus", 253, 143},
    {"Value", 370, 143},
    {"Race", 436, 97},
    {"Second Race", 436, 143},
    {"Move bonuses", 11, 192},
    {"Move Sound", 12, 144},
    {"Sounds", 95, 142},
    {"Facing", 146, 142},
    {"Description (0/128)", 8, 48},
    {"Sign", 146, 4},
};

void Place(QWidget* w, const Rect& r) {
    w->setGeometry(r.x, r.y, r.width, r.height);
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
        listStyle = new QProxyStyle;
        listStyle->setParent(this);
    }
    auto* client = new QWidget(this);
    client->setFixedSize(554, 250);
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    Place(new QLineEdit(QStringLiteral("New Unit"), client), kName);
    Place(new QPlainTextEdit(client), kDescription);
    for (std::size_t i = 0; i < army::NumericFields.size(); ++i) {
        Place(new QLineEdit(QString::fromUtf8(army::NumericFields[i]->initialText), client),
              kNumeric[i]);
    }
    const std::span<const std::string_view> lists[] = {
        army::SpecialAbilities,
        army::CombatBonusTerrains,
        army::Races,
        army::Races,
        army::MoveSounds,
        army::Facings,
        army::MoveBonuses,
        army::MoveBonuses,
        army::MoveBonuses,
        army::MoveBonuses,
    };
    for (std::size_t i = 0; i < std::size(lists); ++i) {
        auto* combo = new QComboBox(client);
        if (listStyle) combo->setStyle(listStyle);
        for (std::string_view entry : lists[i])
            combo->addItem(QString::fromUtf8(entry));
        Place(combo, kLists[i]);
    }
    for (const Label& l : kLabels) {
        auto* label = new QLabel(QString::fromUtf8(l.text), client);
        label->move(l.x, l.y);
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
    adjustSize();
}
