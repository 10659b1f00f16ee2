// The exposition text as Prometheus and OpenMetrics parsers read it: family
// headers, label escaping, cumulative histogram buckets whose bounds include
// their edge, and a family that stops making series at its bound.
#include "metrics/exposition.hpp"

#include <gtest/gtest.h>

#include <string>

#include "metrics/family.hpp"
#include "support/http_client.hpp"

namespace vexlon::metrics {
namespace {

using testing::SampleValue;

// The empty list and the 1 take the places the histogram test fills with bucket bounds and 1e9,
// the divisor that turns its nanosecond observations into seconds; max_series is the bound that
// AFamilyPastItsBoundCountsNewLabelsAsOther lowers to 3.
FamilyInfo Requests(size_t max_series = 100) {
  return FamilyInfo{"vexlon_requests", "Requests seen.", Kind::Counter, {"nas", "code"}, {}, 1, max_series};
}

// Only the family's own lines are rendered, without the closing line that AppendEnd writes, so the
// expected strings below hold one family and nothing more.
std::string Render(const Family& family, Format format) {
  std::string out;
  AppendFamily(out, family, format);
  return out;
}

TEST(Exposition, CounterHeadersNameTheFamilyAsEachFormatWants) {
  Family family(Requests());
  // The lambda gives the label values for key 1; the bound test below shows that a key seen before
  // keeps its series.
  family.Get(1, [] { return std::vector<std::string>{"10.0.0.1", "Access-Request"}; }).Add(3);
  const std::string text = Render(family, Format::Text);
  // In text format, HELP and TYPE name the family with its _total suffix.
  EXPECT_EQ(text,
            "# HELP vexlon_requests_total Requests seen.\n"
            "# TYPE vexlon_requests_total counter\n"
            "vexlon_requests_total{nas=\"10.0.0.1\",code=\"Access-Request\"} 3\n");
  // OpenMetrics names the family without _total in HELP and TYPE, while the sample line keeps the
  // suffix, so the two outputs differ only in their headers.
  const std::string open = Render(family, Format::OpenMetrics);
  EXPECT_EQ(open,
            "# HELP vexlon_requests Requests seen.\n"
            "# TYPE vexlon_requests counter\n"
            "vexlon_requests_total{nas=\"10.0.0.1\",code=\"Access-Request\"} 3\n");
}

TEST(Exposition, LabelValuesAndHelpAreEscaped) {
  // The help holds a backslash and a newline; the label value also holds a double quote.
  Family family(FamilyInfo{"vexlon_x", "a \\ b\nc", Kind::Gauge, {"v"}, {}, 1, 10});
  family.Get(1, [] { return std::vector<std::string>{"q\"b\\s\nn"}; }).Set(7);
  EXPECT_EQ(Render(family, Format::Text),
            "# HELP vexlon_x a \\\\ b\\nc\n# TYPE vexlon_x gauge\nvexlon_x{v=\"q\\\"b\\\\s\\nn\"} 7\n");
}

TEST(Exposition, HistogramBucketsAreCumulativeAndIncludeTheirBound) {
  Family family(FamilyInfo{"vexlon_latency_seconds", "Latency.", Kind::Histogram, {"nas"}, {0.001, 0.01}, 1e9, 10});
  Series& s = family.Get(1, [] { return std::vector<std::string>{"n"}; });
  // Nanoseconds: on the first bound, between, on the second, above both.
  for (uint64_t ns : {1000000u, 5000000u, 10000000u, 2000000000u}) family.Observe(s, ns);
  const std::string text = Render(family, Format::Text);
  struct Case {
    const char* series;
    double value;
  };
  for (const Case& c :
       {Case{"vexlon_latency_seconds_bucket{nas=\"n\",le=\"0.001\"}", 1},
        Case{"vexlon_latency_seconds_bucket{nas=\"n\",le=\"0.01\"}", 3},
        Case{"vexlon_latency_seconds_bucket{nas=\"n\",le=\"+Inf\"}", 4},
        Case{"vexlon_latency_seconds_count{nas=\"n\"}", 4}, Case{"vexlon_latency_seconds_sum{nas=\"n\"}", 2.016}}) {
    auto v = SampleValue(text, c.series);
    ASSERT_TRUE(v) << c.series << "\n" << text;
    EXPECT_DOUBLE_EQ(*v, c.value) << c.series;
  }
  EXPECT_NE(text.find("# TYPE vexlon_latency_seconds histogram\n"), std::string::npos);
}

TEST(Exposition, AFamilyPastItsBoundCountsNewLabelsAsOther) {
  Family family(Requests(3));
  auto labels = [](std::string nas) { return [nas] { return std::vector<std::string>{nas, "Access-Request"}; }; };
  family.Get(1, labels("a")).Add();
  family.Get(2, labels("b")).Add();
  // With a bound of 3, the third new key already reports as other, because that series itself
  // takes the last place.
  family.Get(3, labels("c")).Add();  // the bound: this one is "other"
  family.Get(4, labels("d")).Add();
  family.Get(1, labels("a")).Add();  // known before: keeps its own
  // Published counts the series a, b and other; c and d both land in other, which ends at 2.
  EXPECT_EQ(family.Published(), 3u);
  const std::string text = Render(family, Format::Text);
  EXPECT_EQ(SampleValue(text, "vexlon_requests_total{nas=\"a\",code=\"Access-Request\"}"), 2);
  EXPECT_EQ(SampleValue(text, "vexlon_requests_total{nas=\"b\",code=\"Access-Request\"}"), 1);
  EXPECT_EQ(SampleValue(text, "vexlon_requests_total{nas=\"other\",code=\"other\"}"), 2);
  EXPECT_EQ(text.find("nas=\"c\""), std::string::npos);
}

TEST(Exposition, FormatFollowsTheAcceptHeader) {
  struct Case {
    const char* accept;
    Format format;
    const char* content_type;
  };
  for (const Case& c :
       {Case{"", Format::Text, "text/plain; version=0.0.4; charset=utf-8"},
        Case{"text/plain;version=0.0.4;q=0.5,*/*;q=0.1", Format::Text, "text/plain; version=0.0.4; charset=utf-8"},
        Case{"application/openmetrics-text;version=1.0.0,application/openmetrics-text;version=0.0.1;q=0.75,"
             "text/plain;version=0.0.4;q=0.5,*/*;q=0.1",
             Format::OpenMetrics, "application/openmetrics-text; version=1.0.0; charset=utf-8"}}) {
    // An empty Accept falls back to text; an Accept that lists OpenMetrics first, with the highest
    // weight, gets OpenMetrics and its own content type.
    EXPECT_EQ(FormatFor(c.accept), c.format) << c.accept;
    EXPECT_EQ(ContentType(FormatFor(c.accept)), c.content_type) << c.accept;
  }
  std::string end;
  // Only OpenMetrics ends an exposition with a closing line; text adds nothing.
  AppendEnd(end, Format::OpenMetrics);
  EXPECT_EQ(end, "# EOF\n");
  end.clear();
  AppendEnd(end, Format::Text);
  EXPECT_EQ(end, "");
}

}  // namespace
}  // namespace vexlon::metrics
