#include "import/api_export.h"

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

// Follows the JSON's events: where the items are, and the three texts of
// the item being read.
class ApiEvents : public nlohmann::json_sax<nlohmann::json> {
 public:
  ApiEvents(SupplyBuffer& buffer, const FrameSink& sink, FrameExport& contents)
      : buffer_(buffer), sink_(sink), contents_(contents) {}

  bool TooDeep() const { return tooDeep_; }

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool string(string_t& text) override {
    if (Parent() == Place::Item) {
      if (key_ == "timestamp") timestamp_ = std::move(text);
      if (key_ == "frame") frame_ = std::move(text);
      if (key_ == "observer") observer_ = std::move(text);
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
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // What a list or object is.
  enum class Place { Items, Page, Item, Elsewhere };

  Place Parent() const { return places_.empty() ? Place::Elsewhere : places_.back(); }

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
    Place place = Place::Elsewhere;
    if (places_.empty()) {
      place = object ? Place::Page : Place::Items;
    } else if (Parent() == Place::Page && !object && key_ == "results" && places_.size() == 1) {
      place = Place::Items;
    } else if (Parent() == Place::Items) {
      ++contents_.lines;
      if (object) {
        place = Place::Item;
        timestamp_.reset();
        frame_.reset();
        observer_.reset();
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
                                    observer_ ? &*observer_ : nullptr);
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
  std::vector<Place> places_;
  std::string key_;
  std::optional<std::string> timestamp_, frame_, observer_;
  bool tooDeep_ = false;
};

}  // namespace

FrameExport ReadApiExport(const ByteSupply& supply, const FrameSink& sink) {
  FrameExport contents;
  contents.items = true;
  SupplyBuffer buffer(supply);
  std::istream stream(&buffer);
  ApiEvents events(buffer, sink, contents);
  const bool whole = nlohmann::json::sax_parse(stream, &events, nlohmann::json::input_format_t::json, true, false);
  if (!whole) {
    // Broken (or too long, or too deep) from here on: named as the next item.
    contents.CountBad(contents.lines + 1, buffer.TooLong() ? LineProblem::JsonTooLong : LineProblem::JsonSyntax);
  }
  return contents;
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
