// The editor's one window: 25 fields showing one army record, the File menu and its two file
// dialogs. The fields are the working copy of the record; `ArmyRec` holds the record as last
// read or written and `ArmyFileName` the file it belongs to.
#pragma once

#include <QMainWindow>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "fieldcatalogue.h"
#include "record.h"

class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;

class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    // `args` are the command-line arguments after the program's name; the first one, when
    // present, names the file to open.
    explicit TForm1(const std::vector<std::string>& args = {}, QWidget* parent = nullptr);

    // Program state.
    army::TArmyRecord ArmyRec{};
    std::string ArmyFileName;

    // Shows ArmyRec in the fields and sets the caption.
    void LoadArmy();
    // Takes the fields into ArmyRec and derives FileStem (from `path`) and SoundMarker: every
    // step of a save but the write. A field whose text is no integer throws ConvertError.
    void CollectArmy(const std::string& path);
    // CollectArmy, then writes ArmyRec to `path`.
    void SaveArmy(const std::string& path);

    // The File menu's commands.
    void miCreateNewClick();
    void miOpenClick();
    void miSaveClick();
    void miSaveAsClick();
    void miExitClick();

    // Controls, named as the user's manual names them.
    QLineEdit* txtName;
    QPlainTextEdit* txtDescription;
    QLabel* lbDescription;
    QLineEdit* edStrength;
    QLineEdit* edHits;
    QLineEdit* edMove;
    QLineEdit* edView;
    QLineEdit* edMedal;
    QLineEdit* edCost;
    QLineEdit* edTurns;
    QLineEdit* edSetup;
    QLineEdit* edUpkeep;
    QLineEdit* edSpecial;
    QLineEdit* edCombat;
    QLineEdit* edSounds;
    QLineEdit* edSign;
    QComboBox* cbSpecial;
    QComboBox* cbCombatBonus;
    QComboBox* cbRace1;
    QComboBox* cbRace2;
    QComboBox* cbMoveSound;
    QComboBox* cbFacing;
    QComboBox* cbMoveBonus1;
    QComboBox* cbMoveBonus2;
    QComboBox* cbMoveBonus3;
    QComboBox* cbMoveBonus4;

    QMenuBar* MainMenu1;
    QMenu* miFile;
    QAction* miCreateNew;
    QAction* miOpen;
    QAction* miSave;
    QAction* miSaveAs;
    QAction* N1;
    QAction* miExit;

    // The file dialogs of Open and Save As, made on first use (building one costs more than the
    // whole rest of the window): null until then. OpenDialog() and SaveDialog() make them.
    QFileDialog* dlgOpen = nullptr;
    QFileDialog* dlgSave = nullptr;
    QFileDialog& OpenDialog();
    QFileDialog& SaveDialog();

    // The numeric edits in the order of army::NumericFields.
    std::array<QLineEdit*, army::NumericFields.size()> numericEdits{};

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateFields();
    QWidget* CreateField(const army::EditField& field, QWidget* client, QObject* numericKeyFilter);
    void BindControls();
    void CreateMenu();
    QFileDialog* CreateDialog(const char* name, bool save);
    void PlaceControls();
    // The control of that name; a missing one stops the program.
    template <typename Widget>
    Widget* Named(std::string_view name) const;
    // The control of a row of army::FieldCatalogue.
    QWidget* ControlOf(const army::EditField& field) const;
    void FormCreate(const std::vector<std::string>& args);

    // One field's part of LoadArmy and of CollectArmy.
    void ShowField(const army::EditField& field);
    void CollectField(const army::EditField& field);

    // Input rules of the numeric edits (the key filter is an qtfront::NumericKeyFilter).
    void txtNumericChange(QLineEdit* edit, const army::EditField& field);
    void NumericExit(QLineEdit* edit);
    // The description's counter, after a change the description's rules let stand.
    void txtDescriptionChange(std::size_t storedLength);

    void SetCaptionFromRecord();
    void SetCaption(QString name);

    // The folder the first file dialog made started in, where the other one starts too.
    QString dialogStartFolder_;
    // The controls of army::FieldCatalogue's rows, by tab position.
    std::array<QWidget*, army::FieldCatalogue.size()> fieldControls_{};
};
