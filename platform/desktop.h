#pragma once
// Handing things to the desktop: opening an address in the program the user picked for it (a
// mail program for "mailto:", a browser for web pages) and showing a file in the file manager.
#include <QString>
#include <QUrl>
#include <functional>

namespace tamsindor {

class Desktop {
 public:
  virtual ~Desktop() = default;

  // Opens `url` with the desktop's program for it. `done`, unless empty, hears once, on the main
  // thread, whether a program took it (false: no program for the scheme, an invalid address),
  // so that the caller can say so. Main thread.
  virtual void openUrl(const QUrl& url, std::function<void(bool opened)> done) = 0;
  // Shows the file at `path` in the file manager, selected where the file manager can do that,
  // else opens its folder. `done`, unless empty, hears once, on the main thread, whether
  // anything took the request (false: no file manager and no program for folders), so that the
  // caller can say so. Main thread.
  virtual void revealFile(const QString& path, std::function<void(bool shown)> done) = 0;

};

}  // namespace tamsindor
