/*
 * Lists the named skins and applies one when it is clicked. Each list item carries its entry's
 * index in the skin table, which leads the click handler back to the entry. The entry is applied
 * first, and its name goes to the store handler only if that succeeded, so a skin that cannot be
 * applied is not stored.
 */
#include "KIVOVideoSelSkinForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TKIVOSelSkinForm::TKIVOSelSkinForm(QWidget* owner, const std::vector<skin_entry>& skins,
                                   store_skin_name_handler store_skin_name)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), skins_(skins),
      store_skin_name_(std::move(store_skin_name)) {
    setObjectName("KIVOSelSkinForm");
    setWindowTitle("Select Skin ...");

    auto* label = new QLabel("Skin List:");
    SkinListBox = new QListWidget;
    SkinListBox->setObjectName("SkinListBox");
    SkinListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    SkinListBox->setUniformItemSizes(true);
    SkinListBox->setMinimumSize(153, 265);
    label->setBuddy(SkinListBox);
    CloseButton = new QPushButton("Close");
    CloseButton->setObjectName("CloseButton");

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(16, 8, 16, 12);
    form->setSpacing(6);
    form->addWidget(label);
    form->addWidget(SkinListBox, 1);
    form->addSpacing(8);
    form->addWidget(CloseButton, 0, Qt::AlignHCenter);
    resize(187, 359);

    // Connected to clicks, not to selection changes: clearing the selection applies nothing, and
    // clicking the same name again applies it again.
    connect(SkinListBox, &QListWidget::itemClicked, this,
            &TKIVOSelSkinForm::SkinListBoxListBoxClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
}

void TKIVOSelSkinForm::FormCreate() {
    for (std::size_t index = 0; index < skins_.size(); ++index) {
        if (skins_[index].name.isEmpty())
            continue;
        auto* item = new QListWidgetItem(skins_[index].name, SkinListBox);
        // Row and index part ways after a skipped entry: if entry 1 has no name, entry 2 stands in
        // row 1 but keeps index 2.
        item->setData(Qt::UserRole, static_cast<int>(index));
    }
    // The list opens with no row marked, whichever skin is in use.
    SkinListBox->setCurrentRow(-1);
    SkinListBox->clearSelection();
}

void TKIVOSelSkinForm::SkinListBoxListBoxClick(QListWidgetItem* item) {
    if (!item)
        return;
    const auto& entry = skins_[item->data(Qt::UserRole).toInt()];
    if (!apply_skin(entry))
        return;
    // Calling an empty std::function throws, so a caller may leave the handler out.
    if (store_skin_name_)
        store_skin_name_(entry.name);
}
