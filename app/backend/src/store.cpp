#include "talvor/backend/store.hpp"

#include <fstream>
#include <iterator>

#include "talvor/backend/logging.hpp"
#include "talvor/backend/private_files.hpp"

namespace talvor::backend {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view log_target = "talvor::backend::store";

std::size_t index_of(Slot slot) {
  return static_cast<std::size_t>(slot);
}

// How the start-up audit describes a slot, never with its value.
std::string_view describe(const Chained<std::optional<json::Secret>>& read) {
  if (!read) return "ошибка чтения";
  return read->has_value() ? "есть" : "нет";
}

}  // namespace

Store::Store(fs::path path, std::shared_ptr<Keychain> keychain)
    : path_(std::move(path)), keychain_(std::move(keychain)) {}

Chained<std::shared_ptr<Store>> Store::create(const fs::path& data_dir,
                                              std::shared_ptr<Keychain> keychain) {
  if (auto made = create_private_dir(data_dir); !made) {
    return std::unexpected(std::move(made).error().context("create app data dir"));
  }
  return std::shared_ptr<Store>(new Store(data_dir / "settings.json", std::move(keychain)));
}

// ---------------------------------------------------------------- settings

Settings Store::load() const {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return {};
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return {};
  return read_settings(text);
}

Chained<void> Store::save_locked(const Settings& settings) {
  if (auto written = replace_file(path_, settings_text(settings)); !written) {
    return std::unexpected(std::move(written).error().context("write settings"));
  }
  return {};
}

Chained<void> Store::save(const Settings& settings) {
  const std::lock_guard lock(settings_mutex_);
  return save_locked(settings);
}

Chained<Settings> Store::update(const std::function<void(Settings&)>& change) {
  const std::lock_guard lock(settings_mutex_);
  Settings settings = load();
  change(settings);
  if (auto saved = save_locked(settings); !saved) return std::unexpected(std::move(saved).error());
  return settings;
}

// ---------------------------------------------------------------- secrets

std::uint64_t Store::generation_of(Slot slot) {
  const std::lock_guard lock(cache_mutex_);
  return cache_[index_of(slot)].generation;
}

void Store::remember(Slot slot, std::optional<json::Secret> state) {
  const std::lock_guard lock(cache_mutex_);
  CachedSlot& cached = cache_[index_of(slot)];
  cached.known = std::move(state);
  ++cached.generation;
}

void Store::remember_read(Slot slot, std::optional<json::Secret> state, std::uint64_t read_from) {
  const std::lock_guard lock(cache_mutex_);
  CachedSlot& cached = cache_[index_of(slot)];
  // A write, clear or forget since the read began knows better than the read.
  if (cached.generation == read_from) cached.known = std::move(state);
}

void Store::forget_cached() {
  const std::lock_guard lock(cache_mutex_);
  for (CachedSlot& cached : cache_) {
    cached.known.reset();
    ++cached.generation;
  }
}

Chained<std::optional<json::Secret>> Store::secret(Slot slot) {
  std::uint64_t read_from = 0;
  {
    const std::lock_guard lock(cache_mutex_);
    const CachedSlot& cached = cache_[index_of(slot)];
    if (cached.known) return *cached.known;
    read_from = cached.generation;
  }
  auto read = keychain_->get(slot);
  if (read) remember_read(slot, *read, read_from);
  return read;
}

Chained<void> Store::set_secret(Slot slot, const json::Secret& value) {
  log::info(log_target, "secret: write", {{"slot", slot_name(slot)}});
  const std::lock_guard writing(write_mutex_[index_of(slot)]);
  if (auto written = keychain_->set(slot, value); !written) return written;
  remember(slot, value);
  return {};
}

Chained<void> Store::clear_secret(Slot slot) {
  log::warn(log_target, "secret: delete", {{"slot", slot_name(slot)}});
  const std::lock_guard writing(write_mutex_[index_of(slot)]);
  if (auto removed = keychain_->remove(slot); !removed) return removed;
  remember(slot, std::nullopt);
  return {};
}

Chained<void> Store::wipe() {
  log::warn(log_target, "sign-out: wiping all secrets and the server record");
  for (Slot slot : all_slots) {
    // A slot that cannot be cleared stays in the keychain; the forget below
    // makes the next read find it there.
    (void)clear_secret(slot);
  }
  forget_cached();
  return save(Settings{});
}

void Store::audit_slots() {
  if (!log::enabled(LogLevel::Info, log_target)) return;
  const auto cabinet = secret(Slot::CabinetRefreshToken);
  const auto daemon = secret(Slot::DaemonPairingToken);
  const auto ssh = secret(Slot::VpsMaintenanceSshKey);
  const bool paired = load().vps.has_value();
  log::info(log_target, "startup: storage state",
            {{"cabinet", describe(cabinet)},
             {"daemon", describe(daemon)},
             {"ssh", describe(ssh)},
             {"vps", paired ? "true" : "false"}});
}

}  // namespace talvor::backend
