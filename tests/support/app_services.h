#pragma once
// The services that the application's screens reach, made for one test over its own store and
// tracker: a keyring in memory, a desktop that opens nothing, the login item of the test's config
// home, a Notion client with no server behind it, and a save chooser that waits for the test.
// Declare it after the TempStore whose stores it is given, and destroy it before the tracker.
#include "app/screens.h"
#include "platform/defaults.h"
#include "platform/linux/xdg_login_item.h"
#include "platform/network/qt_http_transport.h"
#include "reports/notion_publisher.h"
#include "reports/notion_service.h"
#include "shell/components/storage_notice.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_report_services.h"
#include "tests/support/memory_secret_store.h"
#include "tests/support/temp_store.h"

namespace tamsindor::testing {

struct AppServices {
  AppServices(TempStore& temp, ActivityTracker& tracker)
      : store(temp.standard()), suite(temp.suite()), tracker(tracker), storageNotice(temp.health()) {}

  Services services() {
    return Services{store, suite, desktop, loginItem, notion, notionPublisher, saveChooser, storageNotice, tracker};
  }
  ScreenFactory screens() { return applicationScreens(services()); }

  Defaults& store;
  Defaults& suite;
  ActivityTracker& tracker;
  MemorySecretStore secrets;
  FakeDesktop desktop;
  // An autostart entry in the test's own config home.
  XdgLoginItem loginItem{QStringLiteral("/usr/bin/tamsindor")};
  // Nothing listens at the discard port: a send fails at once, without reaching the network.
  reports::NotionService notion{secrets, store, notionOptions()};
  reports::NotionServicePublisher notionPublisher{notion};
  FakeSaveChooser saveChooser;
  StorageNotice storageNotice;

 private:
  static reports::NotionService::Options notionOptions() {
    reports::NotionService::Options options;
    options.baseURL = QUrl(QStringLiteral("http://127.0.0.1:9/v1"));
    options.transport = makeQtHttpTransport;
    return options;
  }
};

}  // namespace tamsindor::testing
