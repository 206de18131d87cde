#pragma once
// Pieces the settings screen and the overrides sheet share.
#include <QColor>
#include <QFont>
#include <QString>

#include "shell/components/widget_kit.h"

class QLabel;

namespace tamsindor::settingsparts {

// A button showing `text` in `font` and `textColor`, padded `hPad` by `vPad`, on an optional
// rounded fill with an optional outline; its accessible name is the text.
kit::LayoutButton* textButton(const QString& text, const QFont& font, const QColor& textColor,
                                     const QColor& fill, double cornerRadius, const QColor& outline, int hPad,
                                     int vPad, QWidget* parent = nullptr);
// The action-button style in colour `color`: semibold 12-point title, padded 14 by 7, on the
// colour at 10 % in a radius-8 rounded rectangle outlined in the colour at 30 %.
kit::LayoutButton* actionButton(const QString& title, const QColor& color, QWidget* parent = nullptr);
// The title label inside a button made by textButton().
QLabel* buttonLabel(const kit::LayoutButton* button);

}  // namespace tamsindor::settingsparts
