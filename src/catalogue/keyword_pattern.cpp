#include "catalogue/keyword_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "text/utf8.h"

namespace catalogue {

namespace {

std::string ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  return length < 0
             ? "unknown error " + std::to_string(code)
             : std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

}  // namespace

struct KeywordPattern::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_data* match = nullptr;
  ~Compiled() {
    pcre2_match_data_free(match);
    pcre2_code_free(code);
  }
};

KeywordPattern::KeywordPattern(std::string pattern) : pattern_(std::move(pattern)) {}
KeywordPattern::~KeywordPattern() = default;
KeywordPattern::KeywordPattern(KeywordPattern&&) noexcept = default;
KeywordPattern& KeywordPattern::operator=(KeywordPattern&&) noexcept = default;

void KeywordPattern::Compile() {
  if (pattern_.empty()) throw KeywordError("RegEx に正規表現を指定する必要があります");
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  auto compiled = std::make_unique<Compiled>();
  compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(),
                                 PCRE2_UTF, &errorCode, &errorOffset, context);
  pcre2_compile_context_free(context);
  if (compiled->code == nullptr) {
    throw KeywordError("オフセット " + std::to_string(errorOffset) +
                       " で正規表現にエラーがあります: " + ErrorText(errorCode));
  }
  // Compiled to machine code where PCRE2 can; where it cannot, the interpreter runs.
  pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
  compiled->match = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
  compiled_ = std::move(compiled);
}

bool KeywordPattern::MatchesValidUtf8(std::string_view title) {
  return Match(title, PCRE2_NO_UTF_CHECK);
}

bool KeywordPattern::Match(std::string_view title, uint32_t titleOptions) {
  if (!compiled_) Compile();
  const auto match = [&](uint32_t options) {
    return pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(title.data()), title.size(), 0,
                       PCRE2_NOTEMPTY | titleOptions | options, compiled_->match, nullptr);
  };
  int result = match(0);
  // The compiled code backtracks on a small stack of its own; the interpreter takes
  // over a match that needs more, as it would have matched without the compiler.
  if (result == PCRE2_ERROR_JIT_STACKLIMIT) result = match(PCRE2_NO_JIT);
  if (result >= 0) return true;
  if (result == PCRE2_ERROR_NOMATCH) return false;
  // PCRE2's match, depth and heap limits stop a runaway pattern; say so rather than hang.
  throw KeywordError("The keyword could not be matched against \"" + text::ValidUtf8(title) +
                     "\": " + ErrorText(result));
}

}  // namespace catalogue
