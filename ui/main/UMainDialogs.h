// UMainDialogs.h — the small dialogs of the main window: "Select Convert Type" (where a
// one-file import reads its workbook from), "Database Information" and the "Options" dialog
// with the default field type of new tables.
#pragma once
#include <QDialog>
#include <string>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;

class TSelectSourceFileTypeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSelectSourceFileTypeDlg(QWidget* parent = nullptr);
    void HideFormat();
    // "File" or "Url".
    std::string GetSourceFrom() const;
    bool Confirmed() const { return confirmed_; }
    void SetConfirmed(bool value) { confirmed_ = value; }
    void NextClick();

private:
    QGroupBox* rgSourceFormat_;
    QButtonGroup* sourceFrom_;
    bool confirmed_ = false;
};

class TDBInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDBInfoDlg(QWidget* parent = nullptr);
    // The memo: "[Source DB]" and "[Target DB]" parts for the sides that have a description.
    void FillInfo();
    QString InfoText() const;
    // The whole text to the clipboard.
    void CopyClick();

private:
    QPlainTextEdit* memInfo_;
};

class TLoadOptionDlg : public QDialog {
    Q_OBJECT
public:
    // The field types of the destination's table creator, the stored "DefaultFieldType"
    // selected when it is one of them, else the creator's default.
    explicit TLoadOptionDlg(QWidget* parent = nullptr);
    // Stores the chosen type in "config.ini" and closes.
    void OKClick();
    QComboBox* FieldTypes() const { return cbbDefaultFieldType_; }

private:
    QComboBox* cbbDefaultFieldType_;
};
