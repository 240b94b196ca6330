#pragma once
#include <QDialog>

namespace toreval {

// "关于我们": the product's and its maker's information.
class TFrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget *parent = nullptr);
    static void Execute(QWidget *parent);
};

} // namespace toreval
