/*
 * The restart waits until hiding has completed, and passes this panel's name along.
 */
#include "ui/YouLosePanel.h"

#include "ui/GameFlowLinks.h"

void YouLosePanel::OnHideCompleted() { GameFlowLinks::RestartLevel("YouLosePanel"); }

void YouLosePanel::Reflect(TypeBuilder<YouLosePanel>& t) { ReflectPanel(t); }
