#pragma once
// "公司信息": the company information in the single row of SysInfo.
#include <QDialog>

#include <functional>

class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QUrl;

namespace toreval {

class TFrmUserInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmUserInfo(QWidget *parent = nullptr);

    // Command "公司信息": shows the window modally.
    static void Execute(QWidget *parent);

    // Opens an address with the desktop (web page, mail program). Tests
    // replace it.
    using UrlOpener = std::function<void(const QUrl &)>;
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

public slots:
    void btnRefillClick(); // "重填": empties every field
    void btnModifyClick(); // "修改": reads the fields again from the database
    void btnSaveClick();   // "保存"
    void homepageDoubleClick();
    void emailDoubleClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *addField(QWidget *page, QFormLayout *form, const char *name, const QString &label);
    QList<QLineEdit *> lineFields() const;

    QLineEdit *m_edtCode = nullptr;
    QLineEdit *m_edtName = nullptr;
    QLineEdit *m_edtManager = nullptr;
    QLineEdit *m_edtPhone = nullptr;
    QLineEdit *m_edtMovePhone = nullptr;
    QLineEdit *m_edtHomepage = nullptr;
    QLineEdit *m_edtEmail = nullptr;
    QLineEdit *m_edtEnroler = nullptr;
    QPlainTextEdit *m_mem = nullptr;
    QTabWidget *m_pages = nullptr;
    UrlOpener m_openUrl;
};

} // namespace toreval
