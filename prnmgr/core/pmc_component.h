// The component protocol of the SNMP core: components find each other's
// interfaces by identifier text (36-character UUID texts) instead of by class.
//
// Every component answers the base interface: a query, a second entry of the
// same query, a reserved operation and a release.  Components are not
// reference-counted; their owner releases each heap component once.
#pragma once

// Result codes of the protocol.
constexpr int PMC_COMPONENT_BAD_ARGUMENT = -2;
constexpr int PMC_COMPONENT_NO_INTERFACE = -4;
constexpr int PMC_COMPONENT_RESERVED = -5;

// Interface identifiers.
extern const char* const PMC_IID_COMPONENT;        // IPmcComponent
extern const char* const PMC_IID_LOG_CHANNEL;      // IPmcLogChannel
extern const char* const PMC_IID_LOG_CHANNEL_OBJ;  // CPmcLogChannel itself
extern const char* const PMC_IID_LOG_GROUP;        // IPmcLogGroup
extern const char* const PMC_IID_LOG_GROUP_OBJ;    // CPmcLogGroup itself
extern const char* const PMC_IID_LOG_SINK;         // IPmcLogSink
extern const char* const PMC_IID_LOG_FILE_SINK;    // IPmcLogFileSink

class IPmcComponent {
 public:
  // 0 and *out = the interface; -2 for a null argument; -4 and *out = null
  // when the component does not answer the identifier.
  virtual int query_interface(const char* identifier, void** out) = 0;
  virtual int query_interface_2(const char* identifier, void** out) = 0;
  virtual int reserved() = 0;
  virtual void release() = 0;

 protected:
  virtual ~IPmcComponent() = default;
};

// True when the identifier is exactly the given one: all 36 characters and the
// terminating NUL match, case included.
bool pmc_identifier_equals(const char* identifier, const char* expected);

// One (identifier, interface) pair answered by a component.
struct PmcInterfaceEntry {
  const char* identifier;
  void* pointer;
};

// The query algorithm over a component's table of answers.
int pmc_query_table(const PmcInterfaceEntry* entries, int count, const char* identifier, void** out);
