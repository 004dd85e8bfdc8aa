/*
 * Keeps each slot's secret as an item in the desktop's Secret Service, found by its service and
 * account attributes. get, set and remove all begin with search, which connects to the service and
 * lists the slot's items as they are; they then work through that list. Nothing is remembered
 * between calls, so each call sees the store as it stands. A locked item becomes an error, and
 * failures carry the step at which they happened.
 */
#include "talvor/platform/secret_service.hpp"

#include <libsecret/secret.h>

#include <string>

#include "talvor/backend/product.hpp"

namespace talvor::platform {

namespace {

using backend::Chained;
using backend::keychain_error;
using backend::KeychainStep;
using backend::Slot;

// Matching on the attributes alone (not on the schema's name) finds the items
// whoever made them, and lets them be found the same way.
const SecretSchema schema = {"com.ostel.talvor",
                             SECRET_SCHEMA_DONT_MATCH_NAME,
                             {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                              {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                              {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                             0,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr};

// Owners of the GLib values met below, freed on every way out.
template <class T, void (*Free)(T*)>
struct Owned {
  T* ptr = nullptr;
  Owned() = default;
  explicit Owned(T* p) : ptr(p) {}
  // Two owners of one pointer would free it twice, so copies are ruled out.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (ptr != nullptr) Free(ptr);
  }
  // For C functions that hand back a value through a pointer. Use it on an empty owner: a value
  // already held would be overwritten without being freed.
  T** out() { return &ptr; }
  T* get() const { return ptr; }
  explicit operator bool() const { return ptr != nullptr; }
};

void unref_service(SecretService* service) {
  g_object_unref(service);
}
void unref_collection(SecretCollection* collection) {
  g_object_unref(collection);
}
void unref_value(SecretValue* value) {
  secret_value_unref(value);
}
// The search gives the caller both the list and a reference to each item, so both are released
// here.
void free_item_list(GList* items) {
  g_list_free_full(items, g_object_unref);
}

using Error = Owned<GError, g_error_free>;
using Attributes = Owned<GHashTable, g_hash_table_unref>;
using Items = Owned<GList, free_item_list>;
using Value = Owned<SecretValue, unref_value>;
using Service = Owned<SecretService, unref_service>;
using Collection = Owned<SecretCollection, unref_collection>;

// The fallback covers a call that reports failure without filling in the error.
std::string text_of(const Error& error) {
  return error ? std::string(error.get()->message) : std::string("unknown failure");
}

// Searching and storing both build their attributes here, so an item that set creates is one that
// a later get finds. The temporary strings last until the call returns, and the table keeps its
// own copies.
Attributes attributes_of(Slot slot) {
  return Attributes(
      secret_attributes_build(&schema, "service", std::string(backend::product::identifier).c_str(),
                              "account", std::string(slot_name(slot)).c_str(), nullptr));
}

class SecretServiceKeychain : public backend::Keychain {
 public:
  // An empty optional means that no item matches the slot; an item that exists but can't be read
  // is an error, so callers can tell the two apart.
  Chained<std::optional<json::Secret>> get(Slot slot) override {
    Service service;
    Items items;
    // Without the ALL flag the search stops at one match, and a locked item could then hide an
    // unlocked one.
    if (auto found = search(slot, SECRET_SEARCH_ALL, service, items); !found) {
      return std::unexpected(std::move(found).error());
    }
    if (!items) return std::nullopt;
    SecretItem* item = nullptr;
    // Takes the first unlocked item. The pointer is borrowed from the list, which must outlive its
    // use below.
    for (GList* l = items.get(); l != nullptr && item == nullptr; l = l->next) {
      auto* candidate = static_cast<SecretItem*>(l->data);
      if (!secret_item_get_locked(candidate)) item = candidate;
    }
    // A locked item is not an empty slot: the value exists but cannot be had.
    if (item == nullptr) {
      return std::unexpected(
          keychain_error(KeychainStep::Read, "Cannot read an item in a locked collection"));
    }
    Error error;
    // The search did not ask for the secrets themselves, so the item has none to give until this
    // call has fetched it.
    if (!secret_item_load_secret_sync(item, nullptr, error.out())) {
      return std::unexpected(keychain_error(KeychainStep::Read, text_of(error)));
    }
    const Value value(secret_item_get_secret(item));
    if (!value) {
      return std::unexpected(keychain_error(KeychainStep::Read, "the item holds no secret"));
    }
    // The bytes belong to the value and are copied out with their length. Zero length passes the
    // check and yields an empty secret, not an empty slot; a zero byte inside the text fails it.
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    if (!g_utf8_validate_len(bytes, length, nullptr)) {
      return std::unexpected(keychain_error(KeychainStep::Read, "the secret is not UTF-8 text"));
    }
    return json::Secret(std::string(bytes, length));
  }

  // Overwrites every item the slot already has, and creates one in the default collection when it
  // has none.
  Chained<void> set(Slot slot, const json::Secret& secret) override {
    Service service;
    Items items;
    if (auto found = search(slot, SECRET_SEARCH_ALL, service, items); !found) return found;
    // The explicit length lets the secret be stored without relying on a terminating zero.
    const Value value(secret_value_new(secret.reveal().data(),
                                       static_cast<gssize>(secret.reveal().size()), "text/plain"));
    if (items) {
      // The slot's items, whoever made them, take the new secret in place:
      // no second item with other attributes could answer a later read.
      if (any_locked(items)) {
        return std::unexpected(
            keychain_error(KeychainStep::Write, "Cannot change an item in a locked collection"));
      }
      for (GList* l = items.get(); l != nullptr; l = l->next) {
        // A new error for each item, because GLib expects the error pointer to be null when a call
        // begins.
        Error error;
        if (!secret_item_set_secret_sync(static_cast<SecretItem*>(l->data), value.get(), nullptr,
                                         error.out())) {
          return std::unexpected(keychain_error(KeychainStep::Write, text_of(error)));
        }
      }
      return {};
    }
    // libsecret would ask the user to unlock a locked collection; the
    // Secret Service's own refusal is what the caller gets instead.
    Error error;
    const Collection target(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out()));
    // The error is tested, not the collection: a null collection without an error means that
    // nothing has the default alias. The lock check is then skipped and the store call below
    // decides the outcome.
    if (error) return std::unexpected(keychain_error(KeychainStep::Open, text_of(error)));
    if (target && secret_collection_get_locked(target.get())) {
      return std::unexpected(
          keychain_error(KeychainStep::Write, "Cannot create an item in a locked collection"));
    }
    const Attributes attributes = attributes_of(slot);
    const std::string label =
        std::string(backend::product::name) + " (" + std::string(slot_name(slot)) + ")";
    if (!secret_service_store_sync(service.get(), &schema, attributes.get(),
                                   SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr,
                                   error.out())) {
      return std::unexpected(keychain_error(KeychainStep::Write, text_of(error)));
    }
    return {};
  }

  // Clearing an empty slot succeeds, since both loops have nothing to visit.
  Chained<void> remove(Slot slot) override {
    Service service;
    Items items;
    if (auto found = search(slot, SECRET_SEARCH_ALL, service, items); !found) return found;
    // Every copy goes, or none: a locked one would otherwise be left behind
    // while the slot reads as cleared.
    if (any_locked(items)) {
      return std::unexpected(
          keychain_error(KeychainStep::Clear, "Cannot delete an item in a locked collection"));
    }
    for (GList* l = items.get(); l != nullptr; l = l->next) {
      Error error;
      if (!secret_item_delete_sync(static_cast<SecretItem*>(l->data), nullptr, error.out())) {
        return std::unexpected(keychain_error(KeychainStep::Clear, text_of(error)));
      }
    }
    return {};
  }

 private:
  // A null list counts as not locked, which lets remove call this before knowing whether anything
  // was found.
  static bool any_locked(const Items& items) {
    for (GList* l = items.get(); l != nullptr; l = l->next) {
      if (secret_item_get_locked(static_cast<SecretItem*>(l->data))) return true;
    }
    return false;
  }

  // Fills the caller's owner, so the connection lasts as long as the caller's work on the items.
  static Chained<void> open(Service& service) {
    Error error;
    service.ptr = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, error.out());
    if (!service) return std::unexpected(keychain_error(KeychainStep::Open, text_of(error)));
    return {};
  }

  // The slot's items, without unlocking anything.
  static Chained<void> search(Slot slot, SecretSearchFlags flags, Service& service, Items& items) {
    if (auto opened = open(service); !opened) return opened;
    const Attributes attributes = attributes_of(slot);
    Error error;
    items.ptr = secret_service_search_sync(service.get(), &schema, attributes.get(), flags, nullptr,
                                           error.out());
    // A null list is also the normal answer for no match, so only the error tells a failed search
    // from an empty slot.
    if (error) return std::unexpected(keychain_error(KeychainStep::Open, text_of(error)));
    return {};
  }
};

}  // namespace

// The keychain object has no fields, so separate instances reach the same stored items.
std::shared_ptr<backend::Keychain> secret_service_keychain() {
  return std::make_shared<SecretServiceKeychain>();
}

}  // namespace talvor::platform
