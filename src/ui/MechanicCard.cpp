/*
 * Offers a level's card to the panel when the level starts; the panel shows it until a throw has
 * been made and the fade is over. The panel copies the key and texts from the card and then
 * follows the Taker, whose first throw stores the key as seen and starts the countdown. Losing the
 * Taker before a throw ends the card without marking it, so it can show again.
 */
#include "ui/MechanicCard.h"

#include "grab/Taker.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

bool MechanicCard::Seen() const { return Prefs::GetInt(PrefKey(_key), 0) != 0; }

void MechanicCard::MarkSeen() const {
  Prefs::SetInt(PrefKey(_key), 1);
  Prefs::Save();
}

void MechanicCard::Start() {
  if (_key.empty() || Seen()) return;
  MechanicCardPanel* panel = Engine::Current().FindFirstActive<MechanicCardPanel>();
  if (!panel) {
    Log::Warning("MechanicCard on " + GetObject()->Path() + ": no MechanicCardPanel among the loaded scenes");
    return;
  }
  panel->Show(*this);
}

void MechanicCard::Reflect(TypeBuilder<MechanicCard>& t) {
  t.Field("_key", &MechanicCard::_key).Field("_title", &MechanicCard::_title).Field("_text", &MechanicCard::_text);
}

// ---------------------------------------------------------------------------------------------

void MechanicCardPanel::Start() {
  // Show may have run before this Start, and its card must stay visible.
  if (_canvasGroup && !_showing) {
    _canvasGroup->SetAlpha(0);
    // A card informs; touches go through it to the view.
    _canvasGroup->SetBlocksRaycasts(false);
  }
}

void MechanicCardPanel::Show(const MechanicCard& card) {
  // Ends the subscription made for an earlier card, so one throw is not reported twice.
  StopListening();
  _key = card.Key();
  if (_title) _title->SetText(card.Title());
  if (_line) _line->SetText(card.Line());
  if (_canvasGroup) {
    _canvasGroup->SetAlpha(1);
    _canvasGroup->SetBlocksRaycasts(false);
  }
  _showing = true;
  _thrown = false;
  _sinceThrow = 0;
  // Without a Taker, _taker stays empty and the next Update takes the card away.
  if (Taker* taker = Engine::Current().FindFirstActive<Taker>()) {
    _taker.Reset(taker);
    taker->Thrown.Subscribe(this, &MechanicCardPanel::OnThrown);
  }
}

void MechanicCardPanel::OnThrown(TakeableObject*) {
  // Later throws neither restart the countdown nor save again.
  if (!_showing || _thrown) return;
  _thrown = true;
  // Read and used: it does not come back.
  Prefs::SetInt(MechanicCard::PrefKey(_key), 1);
  Prefs::Save();
}

void MechanicCardPanel::Update() {
  if (!_showing) return;
  // The level it came with has gone (won, lost and reloaded): so has the card.
  if (!_taker) {
    _showing = false;
    if (_canvasGroup) _canvasGroup->SetAlpha(0);
    return;
  }
  if (!_thrown) return;
  _sinceThrow += Time::DeltaTime();
  // With the default times, 1.7 s after the throw gives (1.7 - 1.5) / 0.4 = 0.5, half alpha;
  // before 1.5 s the value is negative and clamps to full alpha.
  const float fade = _fadeTime > 0 ? (_sinceThrow - _stayAfterThrow) / _fadeTime : 1;
  if (_canvasGroup) _canvasGroup->SetAlpha(1 - Mathf::Clamp01(fade));
  if (fade >= 1) {
    _showing = false;
    StopListening();
  }
}

void MechanicCardPanel::StopListening() {
  if (Taker* taker = _taker.Get()) taker->Thrown.Unsubscribe(this, &MechanicCardPanel::OnThrown);
  _taker.Reset();
}

void MechanicCardPanel::OnDestroy() { StopListening(); }

void MechanicCardPanel::Reflect(TypeBuilder<MechanicCardPanel>& t) {
  t.Field("_canvasGroup", &MechanicCardPanel::_canvasGroup)
      .Field("_title", &MechanicCardPanel::_title)
      .Field("_line", &MechanicCardPanel::_line)
      .Field("_stayAfterThrow", &MechanicCardPanel::_stayAfterThrow)
      .Field("_fadeTime", &MechanicCardPanel::_fadeTime);
}
