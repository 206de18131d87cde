// tamsindor-widget: today's focus score on the desktop, in one of three sizes, from the snapshot
// that the application stores. It reads and never writes; the application asks it to redraw.
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QGuiApplication>
#include <cstdio>

#include "widget/reload_listener.h"
#include "widget/widget_host.h"
#include "widget/widget_views.h"
#include "widget/widget_window.h"

int main(int argc, char** argv) {
  using namespace tamsindor;

  // Before the first window: the class half of WM_CLASS, which the desktop entry's
  // StartupWMClass names, and the desktop-file name that ties the window to that entry.
  QGuiApplication::setApplicationName(QStringLiteral("TamsindorWidget"));
  QGuiApplication::setApplicationVersion(QStringLiteral(TAMSINDOR_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("com.halvoro.Tamsindor.widget"));
  QGuiApplication app(argc, argv);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Shows today's focus score from Tamsindor on the desktop.\n\n"
      "Sizes:\n"
      "  small   Focus Score: your current focus score at a glance.\n"
      "  medium  Focus Dashboard: score, deep work time, and context switches.\n"
      "  large   Weekly Focus: full week focus score trend.\n\n"
      "Place it with -geometry +X+Y; drag it with the left mouse button."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption sizeOption(QStringList{QStringLiteral("s"), QStringLiteral("size")},
                                      QStringLiteral("The widget's size: small, medium or large (default: medium)."),
                                      QStringLiteral("size"), QStringLiteral("medium"));
  parser.addOption(sizeOption);
  parser.process(app);

  const auto family = widgetFamilyFromName(parser.value(sizeOption));
  if (!family) {
    std::fprintf(stderr, "tamsindor-widget: unknown size \"%s\"; use small, medium or large\n",
                 qPrintable(parser.value(sizeOption)));
    return 2;
  }

  WidgetWindow window(*family);
  WidgetHost host;
  QObject::connect(&host, &WidgetHost::entryChanged, &window, &WidgetWindow::setEntry);
  ReloadListener listener(QDBusConnection::sessionBus());
  QObject::connect(&listener, &ReloadListener::reloadRequested, &host, &WidgetHost::reload);

  // The window appears once the first read has ended, with what it found: never with numbers
  // that stand for nothing.
  QObject::connect(&host, &WidgetHost::readFinished, &window, [&window, &host] {
    if (window.isVisible()) return;
    window.setEntry(host.currentEntry());
    window.showOnDesktop();
  });
  host.reload();
  return QGuiApplication::exec();
}
