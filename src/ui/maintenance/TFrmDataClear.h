#pragma once
// "数据清理": empties the chosen tables in one transaction, after the question
// and an offered backup.
#include "db/DataClearStore.h"

#include <QDialog>
#include <QList>

class QCheckBox;

namespace toreval {

class TFrmDataClear : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmDataClear(QWidget *parent = nullptr);

    // Command "系统数据清理": shows the window modally.
    static void Execute(QWidget *parent);

    QCheckBox *box(DataClearStore::Choice c) const { return m_boxes.at(c); }
    QList<DataClearStore::Choice> ticked() const;

public slots:
    void btnAllClick();  // "全选"
    void btnNoneClick(); // "不选"
    void btnOKClick();   // "确定"

private:
    QList<QCheckBox *> m_boxes;
};

} // namespace toreval
