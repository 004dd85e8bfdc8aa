#pragma once
// The application's persistent state on this machine: settings.json in the
// data folder (the paired server's record and the account site's language)
// and three secrets in the system keychain. One Store is built at start-up and
// shared, through AppState, by every command and by the account session.
//
// Settings: every load reads the file, every save replaces it whole and
// atomically; a change of one key goes through `update`, so two commands
// never lose each other's change, in this process or another (the window and
// the headless runner): saves take a lock on the data folder as well. Secrets: reads go through a
// cache, so the keychain is asked at most once per slot until the slot is written or cleared;
// secret values are never logged, log lines name the slot.
//
// Every operation is a plain blocking call, safe from any thread.

#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "talvor/backend/error_chain.hpp"
#include "talvor/backend/keychain.hpp"
#include "talvor/backend/settings.hpp"
#include "talvor/json/secret.hpp"

namespace talvor::backend {

// Called after each step that changes what is stored ("settings: written",
// "settings: saved", "secret: written", "secret: cleared"): the crash tests
// stop the process there.
using StoreSteps = std::function<void(std::string_view step)>;

class Store {
 public:
  // Creates `data_dir` (and its missing parents) private to this user and
  // builds the store over `data_dir`/settings.json; the file itself is neither
  // read nor created, but the temporary files of saves that a dead process
  // left unfinished are deleted. Fails with the context "create app data dir".
  static Chained<std::shared_ptr<Store>> create(const std::filesystem::path& data_dir,
                                                std::shared_ptr<Keychain> keychain,
                                                StoreSteps steps = {});

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The full path of settings.json.
  const std::filesystem::path& path() const { return path_; }

  // The current settings. Never fails: a missing, unreadable or damaged file
  // gives empty settings (a damaged server record also loses the language).
  Settings load() const;

  // Replaces the whole file with `settings`. Fails with the context "write settings".
  Chained<void> save(const Settings& settings);

  // Loads, lets `change` edit the settings and saves them, all under one lock
  // that every save takes: what another command saves meanwhile waits and is
  // not overwritten with an older copy. Returns the settings as saved.
  //   store.update([&](Settings& s) { s.cabinet_locale = "en"; });
  Chained<Settings> update(const std::function<void(Settings&)>& change);

  // Makes `record` the paired server, with `token` as its access token when
  // one is given (else the token held stays: the same server's). A crash at
  // any step leaves the record and the token of one server, or no record:
  // a record of another server goes before the token changes, so its address
  // is never sent the new server's token. Returns the settings as saved.
  Chained<Settings> pair(const VpsRecord& record, const std::optional<json::Secret>& token);

  // Forgets the paired server: the record first, then the secrets in `slots`,
  // so that a crash between them leaves no record beside a token.
  Chained<void> forget_server(std::initializer_list<Slot> slots);

  // The slot's secret, or none when the slot is empty; the cache first, then
  // the keychain. Fails with the keychain's error (nothing is cached then).
  Chained<std::optional<json::Secret>> secret(Slot slot);

  // Stores `value` in the slot (logged as "secret: write" with the slot's name).
  Chained<void> set_secret(Slot slot, const json::Secret& value);

  // Empties the slot; an empty slot is fine (logged as "secret: delete").
  Chained<void> clear_secret(Slot slot);

  // Makes every slot unknown again: the next read asks the keychain.
  void forget_cached();

  // Sign-out: empties the three slots (a failed deletion is dropped, the next
  // one still tried), forgets the cache and saves empty settings; returns the
  // result of that save.
  Chained<void> wipe();

  // Logs once, at start-up, which slots hold a value and whether a server is
  // paired ("startup: storage state"); touches nothing when info events of
  // the store are filtered out.
  void audit_slots();

 private:
  Store(std::filesystem::path path, std::shared_ptr<Keychain> keychain, StoreSteps steps);

  // The lock every change of the settings holds: this process's threads, then
  // other processes on the same folder.
  struct SettingsLock;
  Chained<SettingsLock> lock_settings();
  void step(std::string_view name) const;

  // A slot's last known state: unset while unknown, else the value or none.
  // `generation` changes with every write, clear and forget, so a read that
  // started before one of them does not put its older answer into the cache.
  struct CachedSlot {
    std::optional<std::optional<json::Secret>> known;
    std::uint64_t generation = 0;
  };

  Chained<void> save_locked(const Settings& settings);
  std::uint64_t generation_of(Slot slot);
  void remember(Slot slot, std::optional<json::Secret> state);
  void remember_read(Slot slot, std::optional<json::Secret> state, std::uint64_t read_from);

  std::filesystem::path path_;
  std::shared_ptr<Keychain> keychain_;
  StoreSteps steps_;
  std::mutex settings_mutex_;  // one load–change–save, or one save, at a time

  std::mutex cache_mutex_;  // only around the array, never across keychain calls
  std::array<CachedSlot, all_slots.size()> cache_;
  // A write or clear of a slot holds its lock across the keychain call and the
  // cache update, so two writers cannot leave the cache with the older value.
  std::array<std::mutex, all_slots.size()> write_mutex_;
};

}  // namespace talvor::backend
