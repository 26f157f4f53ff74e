#include "import/api_export.h"

#include <algorithm>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "import/api_item.h"

namespace kvt {
namespace {

// The supply's pieces as a stream for the JSON library, which reads byte by
// byte. It counts the bytes since the last JSON event and ends the stream
// when they pass the limit of one value.
class SupplyBuffer : public std::streambuf {
 public:
  explicit SupplyBuffer(const ByteSupply& supply) : supply_(supply) {}

  void ValueSeen() { sinceValue_ = 0; }
  bool TooLong() const { return tooLong_; }
  std::uint64_t Offset() const { return offset_ - static_cast<std::uint64_t>(egptr() - gptr()); }

 protected:
  int_type underflow() override {
    if (tooLong_) return traits_type::eof();
    const std::span<const std::uint8_t> piece = supply_();
    if (piece.empty()) return traits_type::eof();
    char* const begin = const_cast<char*>(reinterpret_cast<const char*>(piece.data()));
    setg(begin, begin, begin + piece.size());
    offset_ += piece.size();
    sinceValue_ += piece.size();
    // A whole piece without an event does not yet say a value is too long;
    // past the limit plus a piece it surely is.
    if (sinceValue_ > kMaxJsonValueBytes + piece.size()) {
      tooLong_ = true;
      return traits_type::eof();
    }
    return traits_type::to_int_type(*begin);
  }

 private:
  const ByteSupply& supply_;
  std::uint64_t offset_ = 0;
  std::size_t sinceValue_ = 0;
  bool tooLong_ = false;
};

// Follows the JSON's events: where the items are, the members of the
// item being read, and the page's shape and "next" (ApiPage).
class ApiEvents : public nlohmann::json_sax<nlohmann::json> {
 public:
  ApiEvents(SupplyBuffer& buffer, const FrameSink& sink, FrameExport& contents, ApiPage& page)
      : buffer_(buffer), sink_(sink), contents_(contents), page_(page) {}

  bool TooDeep() const { return tooDeep_; }
  // Where the JSON broke, as the parser counts (from 1; past the end when cut off).
  std::optional<std::size_t> ErrorAt() const { return errorAt_; }

  bool null() override {
    if (AtNext()) page_.next = ApiPage::Next::Null;
    return Value();
  }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t) override { return Scalar(); }
  bool number_unsigned(number_unsigned_t number) override {
    if (Parent() == Place::Item && key_ == "observation_id") observation_ = number;
    return Scalar();
  }
  bool number_float(number_float_t, const string_t&) override { return Scalar(); }
  bool binary(binary_t&) override { return Scalar(); }
  bool string(string_t& text) override {
    if (Parent() == Place::Item) {
      if (key_ == "timestamp") timestamp_ = std::move(text);
      if (key_ == "frame") frame_ = std::move(text);
      if (key_ == "observer") observer_ = std::move(text);
    }
    if (AtNext()) {
      page_.next = ApiPage::Next::Url;
      page_.nextUrl = std::move(text);
    }
    return Value();
  }
  bool key(string_t& name) override {
    buffer_.ValueSeen();
    key_ = std::move(name);
    return true;
  }
  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    errorAt_ = position;
    return false;
  }

 private:
  // What a list or object is.
  enum class Place { Items, Page, Item, Elsewhere };

  Place Parent() const { return places_.empty() ? Place::Elsewhere : places_.back(); }
  // The value about to come is the page's own "next".
  bool AtNext() const { return places_.size() == 1 && Parent() == Place::Page && key_ == "next"; }

  // A value that is neither a list, an object, a text nor null.
  bool Scalar() {
    if (AtNext()) page_.next = ApiPage::Next::NotUrl;
    return Value();
  }

  // A value that is no list or object.
  bool Value() {
    buffer_.ValueSeen();
    if (places_.empty()) return false;  // the JSON is a bare value: no export
    if (Parent() == Place::Items) contents_.CountBad(++contents_.lines, LineProblem::NotAnObject);
    return true;
  }

  bool Open(bool object) {
    buffer_.ValueSeen();
    if (places_.size() >= kMaxJsonDepth) {
      tooDeep_ = true;
      return false;
    }
    if (AtNext()) page_.next = ApiPage::Next::NotUrl;
    Place place = Place::Elsewhere;
    if (places_.empty()) {
      place = object ? Place::Page : Place::Items;
      if (!object) page_.shape = ApiPage::Shape::List;
    } else if (Parent() == Place::Page && !object && key_ == "results" && places_.size() == 1) {
      place = Place::Items;
      page_.shape = ApiPage::Shape::Page;
    } else if (Parent() == Place::Items) {
      ++contents_.lines;
      if (object) {
        place = Place::Item;
        timestamp_.reset();
        frame_.reset();
        observer_.reset();
        observation_.reset();
      } else {
        contents_.CountBad(contents_.lines, LineProblem::NotAnObject);
      }
    }
    places_.push_back(place);
    return true;
  }

  bool Close() {
    buffer_.ValueSeen();
    if (places_.empty()) return false;
    if (places_.back() == Place::Item) {
      ExportLine line = ReadApiItem(timestamp_ ? &*timestamp_ : nullptr, frame_ ? &*frame_ : nullptr,
                                    observer_ ? &*observer_ : nullptr, observation_);
      if (line.kind == ExportLine::Kind::Frame) {
        sink_(std::move(line.frame));
      } else {
        contents_.CountBad(contents_.lines, line.problem);
      }
    }
    places_.pop_back();
    return true;
  }

  SupplyBuffer& buffer_;
  const FrameSink& sink_;
  FrameExport& contents_;
  ApiPage& page_;
  std::vector<Place> places_;
  std::string key_;
  std::optional<std::string> timestamp_, frame_, observer_;
  std::optional<std::uint64_t> observation_;
  bool tooDeep_ = false;
  std::optional<std::size_t> errorAt_;
};

// Reads the JSON; what it is goes to `page`, its items to `sink` and `page.contents`.
void Read(const ByteSupply& supply, const FrameSink& sink, ApiPage& page) {
  page.contents.items = true;
  SupplyBuffer buffer(supply);
  std::istream stream(&buffer);
  ApiEvents events(buffer, sink, page.contents, page);
  if (nlohmann::json::sax_parse(stream, &events, nlohmann::json::input_format_t::json, true, false)) return;
  // Broken (or too long, or too deep) from here on: named as the next item.
  page.contents.CountBad(page.contents.lines + 1,
                         buffer.TooLong() ? LineProblem::JsonTooLong : LineProblem::JsonSyntax);
  if (buffer.TooLong()) {
    page.broken = ApiPage::Break::TooLong;
  } else if (events.TooDeep()) {
    page.broken = ApiPage::Break::TooDeep;
  } else if (const auto at = events.ErrorAt()) {
    // The parser counts the end of the input as a character of its own.
    page.broken = *at > buffer.Offset() ? ApiPage::Break::CutOff : ApiPage::Break::Syntax;
    page.brokenAt = *at;
  } else {
    page.shape = ApiPage::Shape::NoPage;  // a bare value, no list or object
  }
}

}  // namespace

FrameExport ReadApiExport(const ByteSupply& supply, const FrameSink& sink) {
  ApiPage page;
  Read(supply, sink, page);
  return std::move(page.contents);
}

ApiPage ReadApiPage(std::string_view text, const FrameSink& sink) {
  // In pieces, as a file comes: the length of a value is judged across them.
  constexpr std::size_t kPiece = 4096;
  std::size_t at = 0;
  const ByteSupply supply = [&]() -> std::span<const std::uint8_t> {
    const std::size_t size = std::min(kPiece, text.size() - at);
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data()) + at;
    at += size;
    return {data, size};
  };
  ApiPage page;
  Read(supply, sink, page);
  return page;
}

FrameExport ReadApiExport(std::string_view text, std::int64_t mergeWindowMs) {
  bool given = false;
  const ByteSupply supply = [&]() -> std::span<const std::uint8_t> {
    if (given) return {};
    given = true;
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  };
  std::vector<ExportFrame> frames;
  FrameExport contents = ReadApiExport(supply, [&](ExportFrame&& frame) { frames.push_back(std::move(frame)); });
  contents.duplicates = SortAndMerge(frames, mergeWindowMs);
  contents.frames = std::move(frames);
  return contents;
}

}  // namespace kvt
