#pragma once

// "Select Skin ...": lists the skin table; a click on a name applies that skin to the
// whole program at once and hands the name to the caller's `store_skin_name`. "Close"
// keeps the skin last clicked.

#include "skin_table.h"

#include <QDialog>
#include <functional>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;

class TKIVOSelSkinForm : public QDialog {
    Q_OBJECT
public:
    using store_skin_name_handler = std::function<void(const QString& name)>;

    // `skins` (usually skin_table()) must outlive the form; entries without a name
    // are not listed.
    TKIVOSelSkinForm(QWidget* owner, const std::vector<skin_entry>& skins,
                     store_skin_name_handler store_skin_name);

    QListWidget* SkinListBox;
    QPushButton* CloseButton;

public slots:
    void SkinListBoxListBoxClick(QListWidgetItem* item);

private:
    void FormCreate();

    const std::vector<skin_entry>& skins_;
    store_skin_name_handler store_skin_name_;
};
