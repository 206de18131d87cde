#pragma once
// A desktop that opens nothing and records what it was asked to open or reveal.
#include <QString>
#include <QUrl>
#include <vector>

#include "platform/desktop.h"

namespace tamsindor::testing {

class FakeDesktop final : public Desktop {
 public:
  bool openUrl(const QUrl& url) override {
    openedUrls.push_back(url);
    return accept;
  }
  void revealFile(const QString& path) override { revealedFiles.push_back(path); }

  // What openUrl answers.
  bool accept = true;
  std::vector<QUrl> openedUrls;
  std::vector<QString> revealedFiles;
};

}  // namespace tamsindor::testing
