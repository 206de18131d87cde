#pragma once
// A desktop that opens nothing and records what it was asked to open or reveal.
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

#include "platform/desktop.h"

namespace tamsindor::testing {

class FakeDesktop final : public Desktop {
 public:
  void openUrl(const QUrl& url, std::function<void(bool)> done) override {
    openedUrls.push_back(url);
    if (done) done(accept);
  }
  void revealFile(const QString& path, std::function<void(bool)> done) override {
    revealedFiles.push_back(path);
    if (done) done(reveal);
  }

  // What openUrl reports.
  bool accept = true;
  // Whether revealFile finds something to show the file with.
  bool reveal = true;
  std::vector<QUrl> openedUrls;
  std::vector<QString> revealedFiles;
};

}  // namespace tamsindor::testing
