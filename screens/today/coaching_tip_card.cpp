/*
 * Lays out one coaching tip in the constructor; there is no way to change the tip afterwards, so
 * different advice needs a new card.
 */
#include "screens/today/coaching_tip_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <utility>

#include "core/theme.h"
#include "shell/components/widget_kit.h"
#include "draw/style.h"

namespace tamsindor {

using kit::Backdrop;
using kit::LimitedTextLabel;

CoachingTipCard::CoachingTipCard(CoachingTip tip, QWidget* parent)
    : GlassCard(nullptr, 16, 16, parent), tip_(std::move(tip)) {
  auto* content = new QWidget;

  // The badge: the symbol on a tinted circle, 34 across. Every tip looks the same whatever its
  // priority.
  Backdrop* badge = kit::tintedSymbolDisc(tip_.icon, Theme::blue(), 14, 34, content, &symbol_);

  // The texts are read from tip_, since the parameter `tip` was moved into it and no longer holds
  // them.
  title_ = new LimitedTextLabel(tip_.title, tamsindor::font(13, QFont::DemiBold), Theme::textPrimary(), 2, content);
  body_ = new LimitedTextLabel(tip_.body, tamsindor::font(12), Theme::textSecondary(), 3, content);

  auto* heading = new QHBoxLayout;
  heading->setContentsMargins(0, 0, 0, 0);
  heading->setSpacing(10);
  heading->addWidget(badge, 0, Qt::AlignVCenter);
  heading->addWidget(title_, 1, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addLayout(heading);
  column->addWidget(body_);

  // The base class was constructed with null content, because the widgets need tip_, which is
  // initialized after the base. The finished tree is handed over here.
  setContent(content);
  setAccessibleName(tip_.title);
  setAccessibleDescription(tip_.body);
}

}  // namespace tamsindor
