// A libcec for the tests: one adapter whose TV, amplifier and remote are a
// test on the other end of the Unix socket named by PEMTAR_CEC_STANDIN_SOCKET.
// Each instance connects, reports "init", takes "set <key> <value>" lines up
// to "ready", then reports every call as "call <name> <arguments>" and turns
// the test's lines into libcec's callbacks on a thread of its own.

#include <libcec/cec.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace CEC;

namespace
{

// Two threads meet here: the owner's, which calls the overridden methods, and m_reader, which runs
// Read. Answers come from m_state, filled by the test's "set" lines, and each lookup brings its
// own fallback, so a test sets just what should differ from an adapter that works, with a TV and
// no amplifier.
class CStandIn : public ICECAdapter
{
public:
  // The configuration is copied, so the caller may change or drop its own afterwards. Its
  // callbacks and parameter are also kept apart, because SetCallbacks replaces them without
  // touching the stored configuration.
  explicit CStandIn(libcec_configuration* configuration)
      : m_callbacks(configuration->callbacks), m_param(configuration->callbackParam)
  {
    m_configuration = *configuration;
  }

  // The order matters: the shutdown wakes a reader blocked in recv, the join waits for it, and the
  // descriptor is closed after that, so its number cannot be reused while Read still needs it. A
  // thread cannot join itself, so this must not run from a callback.
  ~CStandIn() override
  {
    m_stopping = true;
    if (m_socket >= 0)
      shutdown(m_socket, SHUT_RDWR);
    if (m_reader.joinable())
      m_reader.join();
    if (m_socket >= 0)
      close(m_socket);
  }

  // False when the test refuses this instance.
  bool Connect()
  {
    const char* path = std::getenv("PEMTAR_CEC_STANDIN_SOCKET");
    if (path == nullptr)
      return false;
    // A failed socket call leaves -1 here, which connect then rejects, so both failures leave
    // through the same return. An opened descriptor is closed by the destructor.
    m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path);
    if (connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
      return false;
    Send("init " + std::to_string(m_configuration.clientVersion));
    std::string line;
    // This runs on the caller's thread before m_reader exists, so the socket has one reader at a
    // time and the test's answers are in place before the first call. The end of the stream ends
    // the loop just as "ready" does.
    while (ReadLine(line) && line != "ready")
      Apply(line);
    // "set initialise 0" ahead of "ready" makes CECInitialise return null.
    if (Get("initialise", 1) == 0)
      return false;
    // Started last, once the state is complete. From here on a callback can arrive even before
    // CECInitialise has returned to its caller.
    m_reader = std::thread([this] { Read(); });
    return true;
  }

  // The fallback 0x60002 reads as 6.0.2 in PrintVersion: 6 in bits 16 to 23, 0 in bits 8 to 15 and
  // 2 in the lowest byte.
  uint32_t ServerVersion() { return static_cast<uint32_t>(Get("version", 0x60002)); }

  bool Open(const char* port, uint32_t timeout) override
  {
    // Reported before the answer is looked up, so the test sees the attempt even when "set open 0"
    // makes it fail.
    Call("Open", std::string(port) + " " + std::to_string(timeout));
    return Get("open", 1) != 0;
  }
  // The socket and the reader thread live on, so the test's lines are still turned into callbacks
  // until the destructor runs.
  void Close() override { Call("Close", ""); }
  bool PingAdapter() override { return true; }
  bool StartBootloader() override { return false; }
  bool Transmit(const cec_command&) override { return true; }
  bool SetLogicalAddress(cec_logical_address) override { return true; }
  bool SetPhysicalAddress(uint16_t) override { return true; }
  bool PowerOnDevices(cec_logical_address address) override
  {
    // The enumerator is sent as a decimal number: for the TV, address 0, the line is "call
    // PowerOnDevices 0".
    Call("PowerOnDevices", std::to_string(address));
    return true;
  }
  bool StandbyDevices(cec_logical_address address) override
  {
    Call("StandbyDevices", std::to_string(address));
    return true;
  }
  bool SetActiveSource(cec_device_type type) override
  {
    Call("SetActiveSource", std::to_string(type));
    return true;
  }
  bool SetDeckControlMode(cec_deck_control_mode, bool) override { return true; }
  bool SetDeckInfo(cec_deck_info, bool) override { return true; }
  bool SetInactiveView() override
  {
    Call("SetInactiveView", "");
    return true;
  }
  bool SetMenuState(cec_menu_state, bool) override { return true; }
  bool SetOSDString(cec_logical_address, cec_display_control, const char*) override { return true; }
  bool SwitchMonitoring(bool) override { return true; }
  cec_version GetDeviceCecVersion(cec_logical_address) override { return CEC_VERSION_1_4; }
  std::string GetDeviceMenuLanguage(cec_logical_address address) override
  {
    Call("GetDeviceMenuLanguage", std::to_string(address));
    return GetText("language", "");
  }
  uint32_t GetDeviceVendorId(cec_logical_address) override { return 0; }
  cec_power_status GetDevicePowerStatus(cec_logical_address address) override
  {
    Call("GetDevicePowerStatus", std::to_string(address));
    // Without a "power" line the status is 0, which libcec defines as on.
    return static_cast<cec_power_status>(Get("power", 0));
  }
  bool PollDevice(cec_logical_address) override { return true; }
  cec_logical_addresses GetActiveDevices() override
  {
    // The "audio" key is read on each call, so a test can make the amplifier appear or vanish
    // while running. IsActiveDevice and IsActiveDeviceType use the same key and have to agree with
    // this list.
    cec_logical_addresses devices;
    devices.Clear();
    devices.Set(CECDEVICE_TV);
    if (Get("audio", 0) != 0)
      devices.Set(CECDEVICE_AUDIOSYSTEM);
    return devices;
  }
  bool IsActiveDevice(cec_logical_address address) override
  {
    return address == CECDEVICE_TV || (address == CECDEVICE_AUDIOSYSTEM && Get("audio", 0) != 0);
  }
  bool IsActiveDeviceType(cec_device_type type) override
  {
    return type == CEC_DEVICE_TYPE_TV ||
           (type == CEC_DEVICE_TYPE_AUDIO_SYSTEM && Get("audio", 0) != 0);
  }
  uint8_t VolumeUp(bool) override { return 0; }
  uint8_t VolumeDown(bool) override { return 0; }
  uint8_t MuteAudio() override { return 0; }
  bool SendKeypress(cec_logical_address destination, cec_user_control_code key, bool wait) override
  {
    // Numbers are decimal here, unlike the hexadecimal code of a "key" line: volume up (0x41) to
    // the amplifier at address 5, without waiting, becomes "call SendKeypress 5 65 0".
    Call("SendKeypress", std::to_string(destination) + " " + std::to_string(key) + " " +
                             std::to_string(wait ? 1 : 0));
    return true;
  }
  bool SendKeyRelease(cec_logical_address destination, bool wait) override
  {
    Call("SendKeyRelease", std::to_string(destination) + " " + std::to_string(wait ? 1 : 0));
    return true;
  }
  std::string GetDeviceOSDName(cec_logical_address address) override
  {
    // Every address other than the amplifier's gets the TV's name, and the query is not reported
    // to the test.
    return address == CECDEVICE_AUDIOSYSTEM ? GetText("ampname", "Amplifier")
                                            : GetText("tvname", "Television");
  }
  cec_logical_address GetActiveSource() override { return CECDEVICE_UNKNOWN; }
  bool IsActiveSource(cec_logical_address) override { return false; }
  bool SetStreamPath(cec_logical_address) override { return true; }
  bool SetStreamPath(uint16_t) override { return true; }
  cec_logical_addresses GetLogicalAddresses() override
  {
    cec_logical_addresses addresses;
    addresses.Clear();
    addresses.Set(CECDEVICE_RECORDINGDEVICE1);
    return addresses;
  }
  bool GetCurrentConfiguration(libcec_configuration* configuration) override
  {
    // SetConfiguration may replace the structure from another thread, so the copy is made under
    // the lock to keep it whole.
    std::lock_guard lock(m_lock);
    *configuration = m_configuration;
    return true;
  }
  bool SetConfiguration(const libcec_configuration* configuration) override
  {
    std::ostringstream text;
    // The physical address is printed in hexadecimal, 0x1000 as "phys=1000", and std::dec then
    // restores decimal for the port. The address lists go through Digits, so waking the TV alone
    // gives "wake=0" and an empty list gives "off=-".
    text << "name=" << configuration->strDeviceName
         << " type=" << static_cast<int>(configuration->deviceTypes.types[0])
         << " phys=" << std::hex << configuration->iPhysicalAddress << std::dec
         << " port=" << static_cast<int>(configuration->iHDMIPort)
         << " wake=" << Digits(configuration->wakeDevices)
         << " off=" << Digits(configuration->powerOffDevices);
    Call("SetConfiguration", text.str());
    // Get takes m_lock itself and std::mutex is not recursive, so the lock below can be taken only
    // after this test. A refused configuration has been reported but changes nothing.
    if (Get("accept", 1) == 0)
      return false;
    std::lock_guard lock(m_lock);
    // The pointers given at construction are carried over, whatever the new structure holds in
    // those fields. Delivery depends on m_callbacks and m_param, which stay as they are here.
    ICECCallbacks* callbacks = m_configuration.callbacks;
    void* param = m_configuration.callbackParam;
    m_configuration = *configuration;
    m_configuration.callbacks = callbacks;
    m_configuration.callbackParam = param;
    return true;
  }
  bool CanSaveConfiguration() override { return false; }
  void RescanActiveDevices() override {}
  bool IsLibCECActiveSource() override { return Get("active", 1) != 0; }
  bool GetDeviceInformation(const char*, libcec_configuration*, uint32_t) override { return false; }
  bool SetCallbacks(ICECCallbacks* callbacks, void* param) override
  {
    // Read copies both members under this lock, so it cannot pair a new callback table with an old
    // parameter.
    std::lock_guard lock(m_lock);
    m_callbacks = callbacks;
    m_param = param;
    return true;
  }
  bool DisableCallbacks() override { return SetCallbacks(nullptr, nullptr); }
  bool SetHDMIPort(cec_logical_address, uint8_t) override { return true; }
  uint16_t GetDevicePhysicalAddress(cec_logical_address) override { return 0; }
  const char* GetLibInfo() override { return "stand-in"; }
  void InitVideoStandalone() override {}
  // The vendor and product match the first adapter that DetectAdapters lists.
  uint16_t GetAdapterVendorId() const override { return 0x2548; }
  uint16_t GetAdapterProductId() const override { return 0x1001; }
  const char* ToString(const cec_menu_state) override { return ""; }
  const char* ToString(const cec_version) override { return ""; }
  const char* ToString(const cec_power_status) override { return ""; }
  const char* ToString(const cec_logical_address) override { return ""; }
  const char* ToString(const cec_deck_control_mode) override { return ""; }
  const char* ToString(const cec_deck_info) override { return ""; }
  const char* ToString(const cec_opcode) override { return ""; }
  const char* ToString(const cec_system_audio_status) override { return ""; }
  const char* ToString(const cec_audio_status) override { return ""; }
  const char* ToString(const cec_device_type) override { return ""; }
  const char* ToString(const cec_user_control_code) override { return ""; }
  const char* ToString(const cec_adapter_type) override { return ""; }
  std::string VersionToString(uint32_t version) override
  {
    // Three numbers of at most 255 with two dots need 11 characters and the terminating zero, so
    // 32 bytes are enough.
    char text[32];
    PrintVersion(version, text, sizeof(text));
    return text;
  }
  void PrintVersion(uint32_t version, char* buffer, size_t size) override
  {
    std::snprintf(buffer, size, "%u.%u.%u", (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                  version & 0xFF);
  }
  const char* VendorIdToString(uint32_t) override { return ""; }
  uint8_t AudioToggleMute() override { return 0; }
  uint8_t AudioMute() override { return 0; }
  uint8_t AudioUnmute() override { return 0; }
  uint8_t AudioStatus() override { return 0; }
  int8_t DetectAdapters(cec_adapter_descriptor* list, uint8_t size, const char*, bool) override
  {
    Call("DetectAdapters", "");
    // One adapter unless the test sets "adapters", and no more than the caller's array can hold.
    // With "set adapters 3" and room for ten, the list gets names ending in 0, 1 and 2 and
    // products 0x1001 to 0x1003.
    const int count = std::min<int>(static_cast<int>(Get("adapters", 1)), size);
    for (int i = 0; i < count; ++i)
    {
      cec_adapter_descriptor& adapter = list[i];
      // Clears the fields that are not filled in below, as the caller's array may hold anything.
      std::memset(&adapter, 0, sizeof(adapter));
      std::snprintf(adapter.strComName, sizeof(adapter.strComName), "/dev/cec-stand-in%d", i);
      std::snprintf(adapter.strComPath, sizeof(adapter.strComPath), "/dev/cec-stand-in%d", i);
      adapter.iVendorId = 0x2548;
      adapter.iProductId = static_cast<uint16_t>(0x1001 + i);
      adapter.adapterType = ADAPTERTYPE_UNKNOWN;
    }
    return static_cast<int8_t>(count);
  }
  cec_command CommandFromString(const char*) override { return cec_command(); }
  bool AudioEnable(bool) override { return true; }
  bool GetStats(struct cec_adapter_stats*) override { return false; }

private:
  // Writes one hexadecimal digit for each address that is set, in rising order: the TV (0) and the
  // amplifier (5) give "05". An empty set gives "-", so the field in the reported line is never
  // blank.
  static std::string Digits(const cec_logical_addresses& addresses)
  {
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
      if (addresses.addresses[i])
        text += "0123456789ABCDEF"[i];
    }
    return text.empty() ? "-" : text;
  }

  void Send(const std::string& line)
  {
    // Held for the whole line, because the reader thread sends "synced" and "keys done" while
    // other threads report calls, and a line may need several send calls.
    std::lock_guard lock(m_writeLock);
    const std::string text = line + "\n";
    size_t sent = 0;
    while (sent < text.size())
    {
      // MSG_NOSIGNAL turns a connection closed by the test into an error return instead of a
      // SIGPIPE that would end the process. The rest of the line is then dropped without notice to
      // the caller.
      const ssize_t n = send(m_socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0)
        return;
      sent += static_cast<size_t>(n);
    }
  }
  void Call(const char* name, const std::string& arguments)
  {
    // The blank is added only with arguments, so a call without them is exactly "call Close".
    Send(std::string("call ") + name + (arguments.empty() ? "" : " " + arguments));
  }

  // Reads a byte at a time so that nothing after the newline is taken from the socket: lines that
  // follow "ready" stay there for the reader thread. Returns false on an error, on the end of the
  // stream and after the destructor's shutdown; an unfinished last line is not delivered.
  bool ReadLine(std::string& line)
  {
    line.clear();
    char c = 0;
    while (true)
    {
      const ssize_t n = recv(m_socket, &c, 1, 0);
      if (n <= 0)
        return false;
      if (c == '\n')
        return true;
      line += c;
    }
  }

  // Base 0 lets a test write "0x60002" or "393218" for the same value; text that is not a number
  // counts as 0. The caller must not hold m_lock, which is taken here.
  long Get(const std::string& key, long fallback)
  {
    std::lock_guard lock(m_lock);
    const auto it = m_state.find(key);
    return it == m_state.end() ? fallback : std::strtol(it->second.c_str(), nullptr, 0);
  }
  // The fallback applies only to a key that was never set; a key set without a value yields an
  // empty string.
  std::string GetText(const std::string& key, const std::string& fallback)
  {
    std::lock_guard lock(m_lock);
    const auto it = m_state.find(key);
    return it == m_state.end() ? fallback : it->second;
  }

  void Apply(const std::string& line)
  {
    std::istringstream words(line);
    std::string verb, key, value;
    words >> verb >> key;
    // The rest of the line is the value, inner blanks included: "set tvname Living Room" stores
    // "Living Room" under "tvname". Other verbs are ignored.
    std::getline(words >> std::ws, value);
    if (verb == "set")
    {
      std::lock_guard lock(m_lock);
      m_state[key] = value;
    }
  }

  // The test's lines become callbacks, on this thread as on libcec's own.
  void Read()
  {
    std::string line;
    while (!m_stopping && ReadLine(line))
    {
      std::istringstream words(line);
      std::string verb;
      words >> verb;
      ICECCallbacks* callbacks = nullptr;
      void* param = nullptr;
      {
        // The pointers are copied and the lock released before any callback runs, since a callback
        // may call adapter methods that take the same lock.
        std::lock_guard lock(m_lock);
        callbacks = m_callbacks;
        param = m_param;
      }
      if (verb == "set")
        Apply(line);
      else if (verb == "sync")
      {
        // Lines are handled one after another, so "synced" with the test's token proves that the
        // callbacks for all earlier lines have returned. It is answered ahead of the null check
        // and so works with callbacks disabled.
        std::string token;
        words >> token;
        Send("synced " + token);
      }
      else if (callbacks == nullptr)
        continue;
      else if (verb == "key" && callbacks->keyPress)
      {
        int code = 0;
        unsigned duration = 0;
        // The code is hexadecimal and the duration decimal: "key 41 300" is volume up held for 300
        // ms. Without a duration it stays 0.
        words >> std::hex >> code >> std::dec >> duration;
        cec_keypress key{static_cast<cec_user_control_code>(code), duration};
        callbacks->keyPress(param, &key);
      }
      else if (verb == "keys" && callbacks->keyPress)
      {
        // count code: as fast as libcec can deliver them.
        int count = 0, code = 0;
        words >> count >> std::hex >> code;
        // m_stopping is checked on each round, so the destructor's join does not have to wait for
        // a long burst to finish.
        for (int i = 0; i < count && !m_stopping; ++i)
        {
          cec_keypress key{static_cast<cec_user_control_code>(code), 0};
          callbacks->keyPress(param, &key);
        }
        Send("keys done");
      }
      else if (verb == "command" && callbacks->commandReceived)
      {
        cec_command command;
        command.Clear();
        int initiator = 0, opcode = 0, byte = 0;
        // The stream stays in hexadecimal for the parameters too: "command 0 90 1" is opcode 0x90
        // from the TV with the single parameter 1. The loop below ends at the end of the line or
        // at a word that is not hexadecimal.
        words >> std::hex >> initiator >> opcode;
        command.initiator = static_cast<cec_logical_address>(initiator);
        command.destination = CECDEVICE_RECORDINGDEVICE1;
        command.opcode = static_cast<cec_opcode>(opcode);
        command.opcode_set = 1;
        while (words >> byte)
          command.parameters.PushBack(static_cast<uint8_t>(byte));
        callbacks->commandReceived(param, &command);
      }
      else if (verb == "alert" && callbacks->alert)
      {
        int alert = 0;
        words >> alert;
        libcec_parameter parameter{CEC_PARAMETER_TYPE_UNKOWN, nullptr};
        callbacks->alert(param, static_cast<libcec_alert>(alert), parameter);
      }
      else if (verb == "source" && callbacks->sourceActivated)
      {
        int address = 0, activated = 0;
        // Both numbers are decimal here, so address 0xA is written as 10.
        words >> address >> activated;
        callbacks->sourceActivated(param, static_cast<cec_logical_address>(address),
                                   static_cast<uint8_t>(activated));
      }
      else if (verb == "config" && callbacks->configurationChanged)
      {
        std::string wake;
        words >> wake;
        libcec_configuration configuration;
        {
          std::lock_guard lock(m_lock);
          // Works on a copy, so the callback sees the new wake list while GetCurrentConfiguration
          // goes on returning the stored one.
          configuration = m_configuration;
        }
        configuration.wakeDevices.Clear();
        // Reverses Digits: "05" sets the TV and the amplifier. A line without digits leaves the
        // list empty.
        for (char c : wake)
          configuration.wakeDevices.Set(static_cast<cec_logical_address>(
              std::strtol(std::string(1, c).c_str(), nullptr, 16)));
        callbacks->configurationChanged(param, &configuration);
      }
    }
  }

  int m_socket = -1;
  // Atomic because the destroying thread sets it while the reader polls it.
  std::atomic<bool> m_stopping{false};
  std::thread m_reader;
  // Guards m_state, m_configuration, m_callbacks and m_param once the reader runs. It is separate
  // from m_writeLock, so a send that blocks does not hold up lookups.
  std::mutex m_lock;
  std::mutex m_writeLock;
  std::map<std::string, std::string> m_state;
  libcec_configuration m_configuration;
  ICECCallbacks* m_callbacks;
  void* m_param;
};

} // namespace

// The caller owns the returned adapter and gives it back through CECDestroy. On failure the result
// is null and the caller's configuration is left unchanged, since the server version is written
// only after a successful Connect.
extern "C" DECLSPEC ICECAdapter* CECInitialise(libcec_configuration* configuration)
{
  auto* adapter = new CStandIn(configuration);
  if (!adapter->Connect())
  {
    delete adapter;
    return nullptr;
  }
  configuration->serverVersion = adapter->ServerVersion();
  return adapter;
}

// The cast holds because CECInitialise creates nothing but CStandIn. The destructor joins the
// reader, so no callback runs once this has returned.
extern "C" DECLSPEC void CECDestroy(ICECAdapter* instance)
{
  delete static_cast<CStandIn*>(instance);
}
