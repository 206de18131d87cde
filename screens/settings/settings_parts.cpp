/*
 * Builds buttons whose title is a label in their own layout. actionButton() is textButton() with
 * fixed measures and tints, and buttonLabel() finds the label again by its object name.
 */
#include "screens/settings/settings_parts.h"

#include <QHBoxLayout>
#include <QLabel>

#include "shell/components/primitives.h"
#include "draw/style.h"

namespace tamsindor::settingsparts {

kit::LayoutButton* textButton(const QString& text, const QFont& font, const QColor& textColor,
                                     const QColor& fill, double cornerRadius, const QColor& outline, int hPad,
                                     int vPad, QWidget* parent) {
  auto* button = new kit::LayoutButton(fill, cornerRadius, outline, parent);
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(hPad, vPad, hPad, vPad);
  row->setSpacing(0);
  auto* label = makeLabel(text, font, textColor, button);
  label->setObjectName(QStringLiteral("buttonTitle"));
  row->addWidget(label);
  // The label, the button's text and the accessible name hold separate copies of the title, so a
  // later change of title has to set all three.
  button->setText(text);
  button->setAccessibleName(text);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

kit::LayoutButton* actionButton(const QString& title, const QColor& color, QWidget* parent) {
  return textButton(title, tamsindor::font(12, QFont::DemiBold), color, withOpacity(color, 0.1), 8,
                    withOpacity(color, 0.3), 14, 7, parent);
}

// Null for a button that has no child label of that name.
QLabel* buttonLabel(const kit::LayoutButton* button) {
  return button->findChild<QLabel*>(QStringLiteral("buttonTitle"));
}

}  // namespace tamsindor::settingsparts
