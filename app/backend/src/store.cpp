/*
 * Keeps the settings in a JSON file and the secrets in a keychain with a cache in front of it.
 * Every change of the settings runs under one lock that covers the threads of this process and
 * other processes, while load reads without it. Secrets are written to the keychain first and to
 * the cache after, and a generation count per slot keeps a slow read from overwriting newer
 * knowledge. Operations that touch both stores order their steps so that a failure halfway does
 * not leave a server's record beside another server's token.
 */
#include "talvor/backend/store.hpp"

#include <fstream>
#include <iterator>

#include "talvor/backend/folder_lock.hpp"
#include "talvor/backend/logging.hpp"
#include "talvor/backend/private_files.hpp"

namespace talvor::backend {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view log_target = "talvor::backend::store";

// The enum value is used directly as an array index, so it must stay below the size of the
// per-slot arrays.
std::size_t index_of(Slot slot) {
  return static_cast<std::size_t>(slot);
}

// How the start-up audit describes a slot, never with its value.
std::string_view describe(const Chained<std::optional<json::Secret>>& read) {
  if (!read) return "ошибка чтения";
  return read->has_value() ? "есть" : "нет";
}

// The same server: what a request is sent to, its address and port.
bool same_server(const VpsRecord& a, const VpsRecord& b) {
  return a.host == b.host && a.daemon_port == b.daemon_port;
}

}  // namespace

// Members are destroyed in reverse order: the folder is released before another thread of this
// process can get the mutex and try for it.
struct Store::SettingsLock {
  std::unique_lock<std::mutex> threads;
  FolderLock processes;
};

Store::Store(fs::path path, std::shared_ptr<Keychain> keychain, StoreSteps steps)
    : path_(std::move(path)), keychain_(std::move(keychain)), steps_(std::move(steps)) {}

Chained<std::shared_ptr<Store>> Store::create(const fs::path& data_dir,
                                              std::shared_ptr<Keychain> keychain,
                                              StoreSteps steps) {
  if (auto made = create_private_dir(data_dir); !made) {
    return std::unexpected(std::move(made).error().context("create app data dir"));
  }
  std::shared_ptr<Store> store(
      new Store(data_dir / "settings.json", std::move(keychain), std::move(steps)));
  // Under the lock every save takes, no save of another process is half done.
  if (auto locked = store->lock_settings()) {
    // If the lock cannot be had, only this clean-up is skipped; the store is still created.
    if (const std::size_t removed = remove_unfinished_replacements(store->path_); removed > 0) {
      log::warn(log_target, "settings: removed the leftovers of interrupted saves",
                {{"files", std::to_string(removed)}});
    }
  }
  return store;
}

// The mutex is not recursive: code that already holds this lock must call save_locked, since save,
// update or pair would block on it.
Chained<Store::SettingsLock> Store::lock_settings() {
  std::unique_lock threads(settings_mutex_);
  auto processes = FolderLock::take(path_.parent_path());
  if (!processes) return std::unexpected(std::move(processes).error());
  return SettingsLock{std::move(threads), *std::move(processes)};
}

// The hook runs with locks held, the settings lock or the slot's write mutex, so it must not start
// another write of the same kind.
void Store::step(std::string_view name) const {
  if (steps_) steps_(name);
}

// ---------------------------------------------------------------- settings

Settings Store::load() const {
  // A missing or unreadable file counts as default settings and is not reported.
  std::ifstream in(path_, std::ios::binary);
  if (!in) return {};
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return {};
  return read_settings(text);
}

// The caller holds the settings lock. The first step is called from within replace_file, the
// second only once the replacement has succeeded.
Chained<void> Store::save_locked(const Settings& settings) {
  if (auto written =
          replace_file(path_, settings_text(settings), [this] { step("settings: written"); });
      !written) {
    return std::unexpected(std::move(written).error().context("write settings"));
  }
  step("settings: saved");
  return {};
}

Chained<void> Store::save(const Settings& settings) {
  auto lock = lock_settings();
  if (!lock) return std::unexpected(std::move(lock).error().context("write settings"));
  return save_locked(settings);
}

// Reading and saving under one lock keeps a change that another thread or process saves from being
// lost in between. The settings returned are the ones saved.
Chained<Settings> Store::update(const std::function<void(Settings&)>& change) {
  auto lock = lock_settings();
  if (!lock) return std::unexpected(std::move(lock).error().context("write settings"));
  Settings settings = load();
  change(settings);
  if (auto saved = save_locked(settings); !saved) return std::unexpected(std::move(saved).error());
  return settings;
}

// Without a token only the record changes, and the token already stored stays.
Chained<Settings> Store::pair(const VpsRecord& record, const std::optional<json::Secret>& token) {
  auto lock = lock_settings();
  if (!lock) return std::unexpected(std::move(lock).error().context("write settings"));
  Settings settings = load();
  if (token) {
    if (settings.vps && !same_server(*settings.vps, record)) {
      // The old record leaves the file before the new token is stored. Going from server A to B, a
      // failure or crash after this save leaves no server at all, never A's record with B's token.
      // For the same host and port the record can stay, as the token still goes to that server.
      settings.vps.reset();
      if (auto saved = save_locked(settings); !saved) {
        return std::unexpected(std::move(saved).error());
      }
    }
    if (auto stored = set_secret(Slot::DaemonPairingToken, *token); !stored) {
      return std::unexpected(std::move(stored).error());
    }
  }
  settings.vps = record;
  if (auto saved = save_locked(settings); !saved) return std::unexpected(std::move(saved).error());
  return settings;
}

// The record goes first, so a failure later leaves secrets without a server. The first slot that
// cannot be cleared ends the loop, and those after it are not tried.
Chained<void> Store::forget_server(std::initializer_list<Slot> slots) {
  if (auto forgotten = update([](Settings& settings) { settings.vps.reset(); }); !forgotten) {
    return std::unexpected(std::move(forgotten).error());
  }
  for (const Slot slot : slots) {
    if (auto cleared = clear_secret(slot); !cleared) return cleared;
  }
  return {};
}

// ---------------------------------------------------------------- secrets

std::uint64_t Store::generation_of(Slot slot) {
  const std::lock_guard lock(cache_mutex_);
  return cache_[index_of(slot)].generation;
}

void Store::remember(Slot slot, std::optional<json::Secret> state) {
  const std::lock_guard lock(cache_mutex_);
  CachedSlot& cached = cache_[index_of(slot)];
  // The outer optional says whether the slot is known, the inner one whether it holds a secret, so
  // an empty slot is remembered too.
  cached.known = std::move(state);
  ++cached.generation;
}

// If a read starts at generation 5 and a write makes it 6 meanwhile, the value read is still
// returned to its caller but is not cached.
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
    // Raised here as well, so a read already under way cannot refill the cache with what it found
    // before.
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
  // The cache mutex is not held during this call, so a slow keychain does not hold up cached
  // reads. A failed read is not cached, and the next call tries again.
  auto read = keychain_->get(slot);
  if (read) remember_read(slot, *read, read_from);
  return read;
}

Chained<void> Store::set_secret(Slot slot, const json::Secret& value) {
  log::info(log_target, "secret: write", {{"slot", slot_name(slot)}});
  // Held across both the keychain and the cache. Otherwise two writers could reach the keychain as
  // A, B and the cache as B, A, leaving A cached while the keychain holds B.
  const std::lock_guard writing(write_mutex_[index_of(slot)]);
  if (auto written = keychain_->set(slot, value); !written) return written;
  remember(slot, value);
  step("secret: written");
  return {};
}

Chained<void> Store::clear_secret(Slot slot) {
  log::warn(log_target, "secret: delete", {{"slot", slot_name(slot)}});
  const std::lock_guard writing(write_mutex_[index_of(slot)]);
  // On failure the cache keeps what it knew, as the secret may still be in the keychain.
  if (auto removed = keychain_->remove(slot); !removed) return removed;
  remember(slot, std::nullopt);
  step("secret: cleared");
  return {};
}

// Saves default settings over the whole file, so the other settings go along with the server
// record. The result tells only whether that save succeeded.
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
  // With this level off the keychain is not touched at start-up; otherwise the reads below also
  // fill the cache.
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
