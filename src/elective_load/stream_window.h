#pragma once

#include "frame/modal_dialog.h"

class DataGrid;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class Query;
class TForm10;

// The stream window (Form12): the elective load window's selection, the current stream (the
// stream record DM2->ADOQ_subgroup: number, kind of activity, name), the buttons that create
// and edit a stream, and the grid of the stream's planned students per structural unit.
class TForm12 : public ModalDialog
{
    Q_OBJECT
public:
    TForm12(TForm10& load, QWidget* parent = nullptr);

    TForm10& load() const { return m_load; }

    // Context copied from the elective load window.
    QLineEdit* cxTextEdit1 = nullptr; // department
    QLineEdit* cxTextEdit2 = nullptr; // year
    QLineEdit* cxTextEdit3 = nullptr; // half-year
    QLineEdit* cxTextEdit5 = nullptr; // form of education
    QLineEdit* cxTextEdit6 = nullptr; // discipline
    QLineEdit* cxTextEdit7 = nullptr; // teacher
    // The stream record, read-only.
    QLineEdit* DBEditEh3 = nullptr;   // subgroup
    QLineEdit* DBEditEh1 = nullptr;   // vid_zaniatiy
    QLineEdit* DBEditEh2 = nullptr;   // dop_potokname
    QPushButton* cxButton1 = nullptr; // "Новый поток"
    QPushButton* cxButton2 = nullptr; // "Изменить поток"
    QPushButton* RzBitBtn4 = nullptr; // "Добавить"
    QPushButton* RzBitBtn5 = nullptr; // "Обновить"
    QPushButton* RzBitBtn6 = nullptr; // "Сохранить"
    QPushButton* RzBitBtn7 = nullptr; // "Удалить "
    DataGrid* DBGridEh1 = nullptr;

    Query* ADOQ_faculty_educ_sh = nullptr;
    Query* ADOQ_PLAM_krdt_kolst = nullptr;

    // The kind of activity written into every student-count row posted: the stream's own.
    int id_vid_zaniatiy = 0;

    void FormShow() override;
    // Posts a pending change of the student counts; false (window stays open) when refused.
    bool FormCloseQuery() override;
    void FormClose() override;
    void cxButton1Click();
    void cxButton2Click();
    void RzBitBtn4Click();
    void RzBitBtn5Click();
    void RzBitBtn6Click();
    void RzBitBtn7Click();
    bool DBGridEh1KeyDown(QKeyEvent* event);
    void ADOQ_PLAM_krdt_kolstBeforePost(Query& rows);
    void ADOQ_PLAM_krdt_kolstCalcFields(Query& rows);

    // Opens the stream record and its student counts for a credit load row key (decimal text).
    void openStream(const QString& key);

    // The longest stream name the table holds; a longer one is refused, never cut.
    static constexpr int kStreamNameLength = 300;
    // Checks a stream name typed in a dialog; shows the refusal and returns false when it is
    // empty or too long.
    static bool acceptableStreamName(QLineEdit* edit);

private:
    void showStreamRecord();
    bool streamRecordEmpty() const;
    void finishCellEditing(bool commit);

    TForm10& m_load;
};
