// Every record the server client reads from a reply body, in one target: the
// first byte picks the record, the rest is the reply's text. Each reads
// stably (what was read writes a text that reads back the same) or fails with
// a printable error, from the text and from the argument tree alike.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/proto/archive.hpp"
#include "talvor/proto/cache_stats.hpp"
#include "talvor/proto/calc_job.hpp"
#include "talvor/proto/candle_columns.hpp"
#include "talvor/proto/coin_status.hpp"
#include "talvor/proto/connections.hpp"
#include "talvor/proto/exchange_keys.hpp"
#include "talvor/proto/instruments.hpp"
#include "talvor/proto/jobs.hpp"
#include "talvor/proto/klines.hpp"
#include "talvor/proto/report.hpp"
#include "talvor/proto/server_info.hpp"
#include "talvor/proto/sweep_page.hpp"
#include "talvor/proto/trades.hpp"
#include "talvor/proto/watchlist.hpp"

namespace proto = talvor::proto;
using talvor::fuzz::read_text_and_tree;
using talvor::fuzz::Reader;

namespace {

constexpr Reader readers[] = {
    read_text_and_tree<proto::AccountBalance>,      read_text_and_tree<proto::ArchiveResponse>,
    read_text_and_tree<proto::CacheStats>,          read_text_and_tree<proto::CalcOutcome>,
    read_text_and_tree<proto::CandleColumns>,       read_text_and_tree<proto::CoinsResponse>,
    read_text_and_tree<proto::ConnectionsResponse>, read_text_and_tree<proto::ExchangeKeysStatus>,
    read_text_and_tree<proto::InfoResponse>,        read_text_and_tree<proto::InstrumentView>,
    read_text_and_tree<proto::InstrumentsResponse>, read_text_and_tree<proto::JobCreated>,
    read_text_and_tree<proto::JobsResponse>,        read_text_and_tree<proto::KlinesResponse>,
    read_text_and_tree<proto::KorrivaneSweepPage>,  read_text_and_tree<proto::LogsResponse>,
    read_text_and_tree<proto::ReportStatus>,        read_text_and_tree<proto::ReportTicket>,
    read_text_and_tree<proto::ResolvedInstrument>,  read_text_and_tree<proto::SweepPage>,
    read_text_and_tree<proto::SystemInfo>,          read_text_and_tree<proto::TradeSymbolsResponse>,
    read_text_and_tree<proto::TradesResponse>,      read_text_and_tree<proto::WatchlistResponse>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  talvor::fuzz::read_with_first_byte(readers, data, size);
  return 0;
}
