/*
 * Asks for a report's destination in a file dialog that is opened without waiting, so the answer
 * arrives later through the dialog's finished signal. An accepted path also updates a folder
 * shared by the whole run, which the next dialog prefers as its start.
 */
#include "screens/reports/save_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace tamsindor::reports {

namespace {

// The folder of the last save in this run: the next dialog opens there.
QString& lastFolder() {
  static QString folder;
  return folder;
}

QString startFolder() {
  // The remembered folder can vanish between saves, so it is checked on disk again before use.
  if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir()) return lastFolder();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

}  // namespace

QStringList saveNameFilters(const QString& suggestedName) {
  // Lower-casing makes "July.CSV" match csv. With no known suffix the list still holds one filter,
  // so constFirst() below is valid.
  const QString suffix = QFileInfo(suggestedName).suffix().toLower();
  QStringList filters;
  if (suffix == QLatin1String("csv")) filters << QStringLiteral("CSV files (*.csv)");
  if (suffix == QLatin1String("pdf")) filters << QStringLiteral("PDF documents (*.pdf)");
  filters << QStringLiteral("All Files (*)");
  return filters;
}

void FileDialogSaveChooser::chooseDestination(QWidget* parent, const QString& suggestedName, Answer done) {
  auto* dialog = new QFileDialog(parent != nullptr ? parent->window() : nullptr, QStringLiteral("Save Report"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  const QStringList filters = saveNameFilters(suggestedName);
  dialog->setNameFilters(filters);
  dialog->selectNameFilter(filters.constFirst());
  dialog->setDirectory(startFolder());
  dialog->selectFile(suggestedName);
  dialog->setWindowModality(Qt::WindowModal);
  // The dialog belongs to the window, so it can outlive `parent`; the guarded pointer is null then
  // and the answer is dropped.
  QPointer<QWidget> owner(parent);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, owner, done = std::move(done)](int result) {
    std::optional<QString> destination;
    if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
      destination = dialog->selectedFiles().constFirst();
      lastFolder() = QFileInfo(*destination).absolutePath();
    }
    if (owner) done(destination);
  });
  dialog->open();
}

}  // namespace tamsindor::reports
