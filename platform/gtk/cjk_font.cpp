#include "platform/gtk/cjk_font.hpp"

#include <fontconfig/fontconfig.h>

namespace velmora::platform::gtk {

namespace {
// The language whose whole orthography a font must cover to draw the program's Chinese texts.
constexpr const char* chinese_language = "zh-cn";
}  // namespace

bool has_cjk_font() {
  FcPattern* pattern = FcPatternCreate();
  FcLangSet* languages = FcLangSetCreate();
  FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(chinese_language));
  FcPatternAddLangSet(pattern, FC_LANG, languages);
  FcLangSetDestroy(languages);
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, fields);
  const bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace velmora::platform::gtk
