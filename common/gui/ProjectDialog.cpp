/*
 * Builds a modal form in code, fills it from the given project data and hands back what the user
 * typed. `ask` keeps the dialog on the stack, runs it in a nested event loop with `exec`, and
 * reads the fields only after OK. Nothing is remembered between calls.
 */
#include "common/gui/ProjectDialog.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmaro::common::gui {

using namespace Qt::StringLiterals;

std::optional<ProjectData> ProjectDialogPrompt::ask(QWidget* parent, const ProjectData& initial)
{
    QDialog dialog(parent);
    dialog.setObjectName(u"projectDialog"_s);
    dialog.setWindowTitle(u"Dati del progetto"_s);
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // The edit gets its parent through `form`, which already sits in the dialog's layout. The
    // dialog therefore deletes it, and the returned pointer is good only while `dialog` lives.
    const auto line = [&](const QString& name, const QString& caption, const QString& text) {
        auto* edit = new QLineEdit(text);
        edit->setObjectName(name);
        edit->setMinimumWidth(320);
        form->addRow(caption, edit);
        return edit;
    };
    QLineEdit* client = line(u"clientEdit"_s, u"Committente"_s, initial.client);
    QLineEdit* work = line(u"workEdit"_s, u"Opera"_s, initial.work);
    QLineEdit* designer = line(u"designerEdit"_s, u"Progettista"_s, initial.designer);
    QLineEdit* notes = line(u"notesEdit"_s, u"Località/Note"_s, initial.notes);
    // Project data without a valid date open on today.
    auto* date = new QDateEdit(initial.date.isValid() ? initial.date : QDate::currentDate());
    date->setObjectName(u"dateEdit"_s);
    date->setCalendarPopup(true);
    date->setDisplayFormat(u"dd/MM/yyyy"_s);
    form->addRow(u"Data"_s, date);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Annulla"_s);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Esc and the window's close button also land here, so an empty result differs from OK with
    // empty fields.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return ProjectData{client->text().trimmed(), work->text().trimmed(), designer->text().trimmed(),
                       notes->text().trimmed(), date->date()};
}

} // namespace velmaro::common::gui
