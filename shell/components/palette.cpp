#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

#include "core/theme.h"
#include "shell/components/focus_ring.h"
#include "draw/style.h"
#include "shell/components/tooltip_style.h"

namespace tamsindor {

void applyDarkPalette(QApplication& app) {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);

  QPalette p;
  const auto set = [&p](QPalette::ColorRole role, const QColor& color) {
    p.setColor(QPalette::All, role, color);
  };
  set(QPalette::Window, Theme::background());
  set(QPalette::WindowText, Theme::textPrimary());
  set(QPalette::Base, Theme::surface());
  set(QPalette::AlternateBase, Theme::surfaceRaised());
  set(QPalette::Text, Theme::textPrimary());
  set(QPalette::PlaceholderText, Theme::textTertiary());
  set(QPalette::Button, Theme::surfaceRaised());
  set(QPalette::ButtonText, Theme::textPrimary());
  set(QPalette::BrightText, Theme::textPrimary());
  set(QPalette::ToolTipBase, Theme::surfaceAlt());
  set(QPalette::ToolTipText, Theme::textPrimary());
  set(QPalette::Highlight, Theme::blue());
  set(QPalette::HighlightedText, Theme::background());
  set(QPalette::Link, Theme::blue());
  set(QPalette::LinkVisited, Theme::violet());
  set(QPalette::Light, Theme::surfaceRaised());
  set(QPalette::Midlight, Theme::surfaceAlt());
  set(QPalette::Mid, Theme::border());
  set(QPalette::Dark, Theme::surface());
  set(QPalette::Shadow, Theme::background());
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, Theme::textMuted());
  }
  app.setPalette(p);
  // What the platform's tooltip still shows (help of menu entries) in the same colours.
  QToolTip::setPalette(p);
  QToolTip::setFont(tooltipStyle::textFont());

  // Every widget's hover help in the application's tooltip style, and a visible mark on the
  // control that has the keyboard focus.
  HoverHelp::install();
  FocusRing::install();
}

}  // namespace tamsindor
