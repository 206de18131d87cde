#pragma once
// The chooser that asks the user where an export goes. It answers through a callback on the main
// thread, so the Reports screen never blocks on it and stays usable meanwhile.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace tamsindor::reports {

class SaveChooser {
 public:
  using Answer = std::function<void(std::optional<QString> destination)>;
  virtual ~SaveChooser() = default;

  // Asks where to save a file, proposing `suggestedName`. `done` hears the chosen path, or none
  // when the user cancels; it is called at most once, on the main thread, and not at all once
  // `parent` is gone.
  virtual void chooseDestination(QWidget* parent, const QString& suggestedName, Answer done) = 0;
};

// The file types a save dialog offers for `suggestedName`: its own type first ("CSV files
// (*.csv)", "PDF documents (*.pdf)"), then "All Files (*)", which alone is offered for any other.
QStringList saveNameFilters(const QString& suggestedName);

// The save chooser of the desktop: a window-modal file dialog in save mode, which offers the
// file's own type first (saveNameFilters), confirms before replacing a file and starts in the
// folder of the previous save.
class FileDialogSaveChooser final : public SaveChooser {
 public:
  void chooseDestination(QWidget* parent, const QString& suggestedName, Answer done) override;
};

}  // namespace tamsindor::reports
