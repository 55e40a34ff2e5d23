/*
 * Registers the UI component types under their string names, then the font assets, once however
 * often it is called.
 */
#include "platform/ui/Registration.h"

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/core/Registry.h"

// Defined beside the font loader.
void RegisterFontAssets();

void RegisterPlatformUiComponents() {
  // The static's initialiser runs on the first call only; later calls skip the lambda.
  static const bool done = [] {
    RegisterComponent<Button>("Button");
    RegisterComponent<Canvas>("Canvas");
    RegisterComponent<CanvasGroup>("CanvasGroup");
    RegisterComponent<Image>("Image");
    RegisterComponent<RectTransform>("RectTransform");
    RegisterComponent<Text>("Text");
    RegisterFontAssets();
    return true;
  }();
  (void)done;
}
