#pragma once
// The register's search bar (pnlSearch): the navigation toggle, "包含已报废", the search field
// and its value, "查找(F3)" and "高级查找...". It turns its state into the part of the asset
// filter it stands for and says when the list is to be run again.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace toreval {

struct AssetFilter;

class AssetSearchBar : public QWidget
{
    Q_OBJECT
public:
    explicit AssetSearchBar(QWidget *parent = nullptr);

    // The search field and text, and scrapped assets or not.
    void applyTo(AssetFilter &filter) const;
    bool advancedDown() const;
    // Shows the advanced search as in force (pressed, red) or not.
    void setAdvancedDown(bool down);

signals:
    void runNow();                   // 查找, 包含已报废
    void runSoon();                  // the value was typed
    void valueEntered();             // Enter in the value
    void advancedToggled(bool down); // 高级查找...
    void treeToggleClicked();        // the navigation toggle

private:
    QToolButton *m_btnTree = nullptr;     // SpeedButton1
    QCheckBox *m_chkScrapped = nullptr;   // CheckBox1
    QComboBox *m_cbbField = nullptr;      // ComboBox1
    QLineEdit *m_edtValue = nullptr;      // Edit1
    QPushButton *m_btnFind = nullptr;     // BitBtn1
    QToolButton *m_btnAdvanced = nullptr; // SpeedButton2
};

} // namespace toreval
