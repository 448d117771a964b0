// The XML DOM stand-in over libxml2.
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/com_object.h"
#include "platform/late_library.h"
#include "platform/layer.h"
#include "platform/msxml.h"

namespace {

// Implements MSXML-style DOM documents, nodes, node lists and a namespace manager as COM objects
// on top of libxml2 trees. Each node wrapper pairs a raw libxml2 node pointer with a shared
// DocState, so a document stays alive while a wrapper or list from it exists. Wrappers are made on
// demand and hold no tree data, so one node can have several. Nodes outside the tree are recorded
// in DocState, and the methods that link or unlink them must keep that record in step. The libxml2
// functions are reached through the table Xml() returns, and g_live counts the objects made here.
std::atomic<long> g_live{0};

// libxml2 is loaded on the first document, not with the platform layer: it
// and the libraries it needs (ICU among them) cost every process start-up
// time, and most processes never make a document.
struct XmlCalls {
  // Each field takes its type from the libxml2 header. A further libxml2 function needs both a
  // field here and a Bind line in LoadXml.
  decltype(&::xmlAddChild) xmlAddChild;
  decltype(&::xmlBufferContent) xmlBufferContent;
  decltype(&::xmlBufferCreate) xmlBufferCreate;
  decltype(&::xmlBufferFree) xmlBufferFree;
  decltype(&::xmlC14NDocDumpMemory) xmlC14NDocDumpMemory;
  decltype(&::xmlDocDumpMemoryEnc) xmlDocDumpMemoryEnc;
  decltype(&::xmlDocGetRootElement) xmlDocGetRootElement;
  decltype(&::xmlFreeDoc) xmlFreeDoc;
  decltype(&::xmlFreeNode) xmlFreeNode;
  decltype(&::xmlFreeNodeList) xmlFreeNodeList;
  decltype(&::xmlFreeProp) xmlFreeProp;
  decltype(&::xmlNewDoc) xmlNewDoc;
  decltype(&::xmlNewDocNode) xmlNewDocNode;
  decltype(&::xmlNewDocProp) xmlNewDocProp;
  decltype(&::xmlNewDocText) xmlNewDocText;
  decltype(&::xmlNewNs) xmlNewNs;
  decltype(&::xmlNodeAddContent) xmlNodeAddContent;
  decltype(&::xmlNodeDump) xmlNodeDump;
  decltype(&::xmlNodeGetContent) xmlNodeGetContent;
  decltype(&::xmlNodeSetContentLen) xmlNodeSetContentLen;
  decltype(&::xmlReadMemory) xmlReadMemory;
  decltype(&::xmlSearchNs) xmlSearchNs;
  decltype(&::xmlSetNsProp) xmlSetNsProp;
  decltype(&::xmlStrEqual) xmlStrEqual;
  decltype(&::xmlUnlinkNode) xmlUnlinkNode;
#ifdef LIBXML_THREAD_ALLOC_ENABLED
  decltype(&::__xmlFree) free_slot;  // xmlFree is (*__xmlFree())
#else
  xmlFreeFunc* free_slot;  // &xmlFree
#endif
};

// The table is static because its address outlives this call, while the LateLibrary object is
// local. The result is null unless library.Complete() holds after the Bind calls.
const XmlCalls* LoadXml() {
  plat::LateLibrary library(QV_LIBXML2_LIBRARY);
  static XmlCalls calls;
  // The compiler does not compare the name string with the field, so a mismatch would compile and
  // then call the wrong function.
  library.Bind(calls.xmlAddChild, "xmlAddChild");
  library.Bind(calls.xmlBufferContent, "xmlBufferContent");
  library.Bind(calls.xmlBufferCreate, "xmlBufferCreate");
  library.Bind(calls.xmlBufferFree, "xmlBufferFree");
  library.Bind(calls.xmlC14NDocDumpMemory, "xmlC14NDocDumpMemory");
  library.Bind(calls.xmlDocDumpMemoryEnc, "xmlDocDumpMemoryEnc");
  library.Bind(calls.xmlDocGetRootElement, "xmlDocGetRootElement");
  library.Bind(calls.xmlFreeDoc, "xmlFreeDoc");
  library.Bind(calls.xmlFreeNode, "xmlFreeNode");
  library.Bind(calls.xmlFreeNodeList, "xmlFreeNodeList");
  library.Bind(calls.xmlFreeProp, "xmlFreeProp");
  library.Bind(calls.xmlNewDoc, "xmlNewDoc");
  library.Bind(calls.xmlNewDocNode, "xmlNewDocNode");
  library.Bind(calls.xmlNewDocProp, "xmlNewDocProp");
  library.Bind(calls.xmlNewDocText, "xmlNewDocText");
  library.Bind(calls.xmlNewNs, "xmlNewNs");
  library.Bind(calls.xmlNodeAddContent, "xmlNodeAddContent");
  library.Bind(calls.xmlNodeDump, "xmlNodeDump");
  library.Bind(calls.xmlNodeGetContent, "xmlNodeGetContent");
  library.Bind(calls.xmlNodeSetContentLen, "xmlNodeSetContentLen");
  library.Bind(calls.xmlReadMemory, "xmlReadMemory");
  library.Bind(calls.xmlSearchNs, "xmlSearchNs");
  library.Bind(calls.xmlSetNsProp, "xmlSetNsProp");
  library.Bind(calls.xmlStrEqual, "xmlStrEqual");
  library.Bind(calls.xmlUnlinkNode, "xmlUnlinkNode");
#ifdef LIBXML_THREAD_ALLOC_ENABLED
  // This symbol is a function returning the address of the free pointer, whereas the other branch
  // binds the address of the pointer itself. XmlFree has a matching extra call in its first
  // branch.
  library.Bind(calls.free_slot, "__xmlFree");
#else
  library.Bind(calls.free_slot, "xmlFree");
#endif
  return library.Complete() ? &calls : nullptr;
}

// The calls, loaded once and never unloaded.  The process could not start
// without libxml2 when it was linked; it cannot make a document without it.
const XmlCalls& Xml() {
  static const XmlCalls* calls = LoadXml();
  return plat::CallsOrStop(calls, QV_LIBXML2_LIBRARY);
}

// libxml2's xmlFree, as set when the call is made.
void XmlFree(void* memory) {
#ifdef LIBXML_THREAD_ALLOC_ENABLED
  (*Xml().free_slot())(memory);
#else
  (*Xml().free_slot)(memory);
#endif
}

std::string Utf8(const WCHAR* text) { return text ? plat::ToUtf8(std::u16string_view(text)) : std::string(); }
// The length comes from SysStringLen, so embedded NULs survive and the argument must be a real
// BSTR. The overload above stops at the first NUL. In both, null becomes the empty string.
std::string Utf8(BSTR text) {
  return text ? plat::ToUtf8(std::u16string_view(text, SysStringLen(text))) : std::string();
}
// The pointer is borrowed from the string. A temporary, as in X(Utf8(value)), lasts until the end
// of the full expression, which covers the call it is passed to but not a pointer stored for
// later.
const xmlChar* X(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }
// libxml2 uses null for an absent prefix or content; here it becomes the empty string, so absent
// and empty look the same to callers.
std::string S(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : std::string(); }

// Passes a new BSTR to the caller, who must free it. An empty string still yields an allocated
// BSTR of length 0, not null.
HRESULT PutBstr(const std::string& utf8, BSTR* out) {
  if (!out) return E_POINTER;
  const std::u16string wide = plat::ToUtf16(utf8);
  *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// For strings that libxml2 allocated for the caller: copies the text, then frees the original with
// libxml2's own deallocator. Do not pass it a pointer into the tree, such as node->name.
std::string TakeContent(xmlChar* content) {
  std::string text = S(content);
  XmlFree(content);
  return text;
}

// One document and the nodes it owns outside its tree.
struct DocState {
  xmlDocPtr doc;
  // Nodes created but not yet appended, and nodes taken out of the tree. A node must be either
  // here or in the tree, never both, or the destructor would free it twice.
  std::vector<xmlNodePtr> detached;
  // Attributes from createNode that no element holds yet. The namespace and prefix wait here
  // because a libxml2 namespace has to be declared on an element, which is not known until
  // setAttributeNode.
  std::map<xmlAttrPtr, std::pair<std::string, std::string>> loose_attributes;  // (namespace, prefix)

  explicit DocState(xmlDocPtr d) : doc(d) { ++g_live; }
  ~DocState() {
    // Nodes outside the tree go first and the document last, because freeing a node consults its
    // document's string dictionary to tell which strings the node owns.
    for (xmlNodePtr node : detached) Xml().xmlFreeNode(node);
    for (auto& entry : loose_attributes) Xml().xmlFreeProp(entry.first);
    Xml().xmlFreeDoc(doc);
    --g_live;
  }
  void Own(xmlNodePtr node) { detached.push_back(node); }
  // Does nothing when the node is not in the list, so appendChild can call it for a node that
  // comes straight from the tree.
  void Disown(xmlNodePtr node) { detached.erase(std::remove(detached.begin(), detached.end(), node), detached.end()); }
};
using State = std::shared_ptr<DocState>;

// Builds the name from the prefix as written, so an element "item" with prefix "p" gives "p:item".
// Name lookups in this code compare this string, not the namespace URI.
std::string QualifiedName(xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      return node->ns && node->ns->prefix ? S(node->ns->prefix) + ":" + S(node->name) : S(node->name);
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
      return "#document";
    default:
      return S(node->name);
  }
}

// Splits at the first colon: "p:item" gives {"p", "item"}, "item" gives {"", "item"}, and "p:"
// gives an empty local part, which createNode rejects.
std::pair<std::string, std::string> SplitName(const std::string& name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos) return {"", name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// Adds matching descendants in document order, a parent before its children; the starting node
// itself is not tested. Elements that do not match are still searched. The recursion goes as deep
// as the tree.
void CollectElements(xmlNodePtr parent, const std::string& name, std::vector<xmlNodePtr>& out) {
  for (xmlNodePtr child = parent->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (name == "*" || QualifiedName(child) == name) out.push_back(child);
    CollectElements(child, name, out);
  }
}

IXMLDOMNode* Wrap(const State& state, xmlNodePtr node);

// A fixed snapshot of node pointers: later changes to the tree do not add or remove entries. The
// held state keeps the document alive even when the caller has released every other wrapper.
class NodeList final : public plat::ComObject<IXMLDOMNodeList, IID_IXMLDOMNodeList> {
 public:
  NodeList(State state, std::vector<xmlNodePtr> nodes) : state_(std::move(state)), nodes_(std::move(nodes)) {
    ++g_live;
  }
  HRESULT get_item(LONG index, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    // An index outside the list is not an error: the caller gets S_FALSE and a null node. Negative
    // values are tested before the cast, which would turn them into huge unsigned ones.
    if (index < 0 || static_cast<std::size_t>(index) >= nodes_.size()) return S_FALSE;
    *node = Wrap(state_, nodes_[static_cast<std::size_t>(index)]);
    return S_OK;
  }
  HRESULT get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(nodes_.size());
    return S_OK;
  }
  HRESULT nextNode(IXMLDOMNode** node) override {
    const HRESULT hr = get_item(next_, node);
    // The position moves only on success, so calls past the end keep returning S_FALSE until
    // reset.
    if (hr == S_OK) ++next_;
    return hr;
  }
  HRESULT reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  ~NodeList() override { --g_live; }
  State state_;
  std::vector<xmlNodePtr> nodes_;
  LONG next_ = 0;
};

// The IXMLDOMNode part of every wrapper.
class NodeBase {
 public:
  NodeBase(State state, xmlNodePtr node) : state_(std::move(state)), node_(node) { ++g_live; }
  virtual ~NodeBase() { --g_live; }
  xmlNodePtr Node() const { return node_; }
  const State& GetState() const { return state_; }

 protected:
  State state_;
  xmlNodePtr node_;
};

// Casts across from the COM interface to the NodeBase part of the same object. The result is null
// for null and for objects that are not node wrappers, such as a NodeList, so callers must test
// it.
NodeBase* Unwrap(IUnknown* node) { return node ? dynamic_cast<NodeBase*>(node) : nullptr; }

// The interface is a parameter so that one body of node code serves plain nodes, elements,
// attributes and documents, each with its own vtable layout. Derived classes add their interface
// IDs by overriding Answer.
template <class Interface>
class NodeImpl : public Interface, public NodeBase {
 public:
  NodeImpl(State state, xmlNodePtr node) : NodeBase(std::move(state), node) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = Answer(riid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because refs_ no longer exists after delete this.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT get_nodeName(BSTR* name) override { return PutBstr(QualifiedName(node_), name); }
  HRESULT get_nodeType(DOMNodeType* type) override {
    if (!type) return E_POINTER;
    switch (node_->type) {
      case XML_ELEMENT_NODE:
        *type = NODE_ELEMENT;
        break;
      case XML_ATTRIBUTE_NODE:
        *type = NODE_ATTRIBUTE;
        break;
      case XML_TEXT_NODE:
        *type = NODE_TEXT;
        break;
      case XML_CDATA_SECTION_NODE:
        *type = NODE_CDATA_SECTION;
        break;
      case XML_PI_NODE:
        *type = NODE_PROCESSING_INSTRUCTION;
        break;
      case XML_COMMENT_NODE:
        *type = NODE_COMMENT;
        break;
      case XML_DOCUMENT_NODE:
        *type = NODE_DOCUMENT;
        break;
      // Kinds not listed above, such as entity references or a DTD, report NODE_INVALID but still
      // succeed.
      default:
        *type = NODE_INVALID;
        break;
    }
    return S_OK;
  }
  HRESULT get_parentNode(IXMLDOMNode** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    // libxml2 sets parent on an attached attribute to its element, but the DOM gives attributes no
    // parent, hence the explicit type test. For the root element the parent is the document node.
    if (node_->type == XML_ATTRIBUTE_NODE || !node_->parent) return S_FALSE;
    *parent = Wrap(state_, node_->parent);
    return S_OK;
  }
  HRESULT get_childNodes(IXMLDOMNodeList** children) override {
    if (!children) return E_POINTER;
    std::vector<xmlNodePtr> nodes;
    for (xmlNodePtr child = node_->children; child; child = child->next) nodes.push_back(child);
    *children = new NodeList(state_, std::move(nodes));
    return S_OK;
  }
  HRESULT get_text(BSTR* text) override {
    // A document's text is read from its root element; with no root the result is the empty
    // string.
    xmlNodePtr node = node_->type == XML_DOCUMENT_NODE ? Xml().xmlDocGetRootElement(state_->doc) : node_;
    return PutBstr(node ? TakeContent(Xml().xmlNodeGetContent(node)) : std::string(), text);
  }
  // Replaces the content with literal text, by three routes according to node type. The value is
  // not parsed, so "a &amp; b" is stored with those very characters and escaped again on output.
  HRESULT put_text(BSTR text) override {
    if (node_->type == XML_DOCUMENT_NODE) return E_FAIL;
    const std::string value = Utf8(text);
    if (node_->type == XML_ATTRIBUTE_NODE) {
      Xml().xmlFreeNodeList(node_->children);
      xmlNodePtr content = Xml().xmlNewDocText(state_->doc, X(value));
      node_->children = node_->last = content;
      if (content) content->parent = node_;
      return S_OK;
    }
    if (node_->type != XML_ELEMENT_NODE) {
      // Clears first and then appends, because xmlNodeAddContent takes raw text while the set call
      // would treat its argument as already escaped.
      Xml().xmlNodeSetContentLen(node_, nullptr, 0);
      Xml().xmlNodeAddContent(node_, X(value));
      return S_OK;
    }
    // Old children are moved to the detached list instead of being freed, since wrappers may still
    // point at them. Unlinking changes node_->children, so the loop rereads it until it is null.
    while (xmlNodePtr child = node_->children) {
      Xml().xmlUnlinkNode(child);
      state_->Own(child);
    }
    Xml().xmlAddChild(node_, Xml().xmlNewDocText(state_->doc, X(value)));
    return S_OK;
  }
  HRESULT get_xml(BSTR* xml) override { return PutBstr(plat::XmlText(this), xml); }
  HRESULT get_namespaceURI(BSTR* uri) override { return PutBstr(node_->ns ? S(node_->ns->href) : "", uri); }
  HRESULT get_prefix(BSTR* prefix) override {
    return PutBstr(node_->ns && node_->ns->prefix ? S(node_->ns->prefix) : "", prefix);
  }
  HRESULT get_baseName(BSTR* name) override { return PutBstr(S(node_->name), name); }
  // Moves an element under this element or document. All checks come before the first change, so a
  // refused call leaves the tree and the ownership list as they were.
  HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** out) override {
    if (out) *out = nullptr;
    NodeBase* other = Unwrap(child);
    // Comparing the shared states means both nodes must belong to the same DocState; nodes are not
    // imported from another document.
    if (!other || other->GetState() != state_) return E_INVALIDARG;
    xmlNodePtr node = other->Node();
    if (node->type != XML_ELEMENT_NODE || (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE))
      return E_INVALIDARG;
    // The walk starts at node_ itself, so appending an element to itself is refused as well.
    for (xmlNodePtr up = node_; up; up = up->parent)
      if (up == node) return E_INVALIDARG;  // a node cannot hold its own ancestor
    // A document takes one root element. The call fails even when the child is the current root,
    // which has to be removed first.
    if (node_->type == XML_DOCUMENT_NODE && Xml().xmlDocGetRootElement(state_->doc)) return E_FAIL;
    if (node->parent) Xml().xmlUnlinkNode(node);
    // From here the tree owns the node, so it must leave the detached list before the destructor
    // can see it in both places.
    state_->Disown(node);
    Xml().xmlAddChild(node_, node);
    if (out) {
      *out = child;
      child->AddRef();
    }
    return S_OK;
  }
  HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** out) override {
    if (out) *out = nullptr;
    NodeBase* other = Unwrap(child);
    // An attribute's parent pointer also equals its element, so the parent test alone would accept
    // attributes; the type test keeps them out.
    if (!other || other->GetState() != state_ || other->Node()->parent != node_ ||
        other->Node()->type == XML_ATTRIBUTE_NODE)
      return E_INVALIDARG;
    Xml().xmlUnlinkNode(other->Node());
    // The removed node stays valid for its wrappers and can be appended again. If it never is, it
    // is freed with the document.
    state_->Own(other->Node());
    if (out) {
      *out = child;
      child->AddRef();
    }
    return S_OK;
  }
  HRESULT get_ownerDocument(IXMLDOMDocument** document) override;
  // Compares libxml2 nodes and not COM pointers, because two calls that return the same node make
  // two different wrappers.
  bool IsSameNode(IXMLDOMNode* other) override {
    NodeBase* base = Unwrap(other);
    return base && base->Node() == node_;
  }

 protected:
  // Derived classes test their own IDs first and then fall back to this one. The returned pointer
  // carries no reference; QueryInterface adds it.
  virtual void* Answer(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IXMLDOMNode) return static_cast<IXMLDOMNode*>(this);
    return nullptr;
  }

 private:
  // Starts at 1, so whoever creates a wrapper already owns a reference and must not add one before
  // handing it out.
  std::atomic<ULONG> refs_{1};
};

class PlainNode final : public NodeImpl<IXMLDOMNode> {
 public:
  using NodeImpl::NodeImpl;
};

class Attribute final : public NodeImpl<IXMLDOMAttribute> {
 public:
  using NodeImpl::NodeImpl;
  HRESULT get_name(BSTR* name) override { return get_nodeName(name); }
  HRESULT get_value(BSTR* value) override { return get_text(value); }
  HRESULT put_value(BSTR value) override { return put_text(value); }

 protected:
  void* Answer(REFIID riid) override {
    if (riid == IID_IXMLDOMAttribute) return static_cast<IXMLDOMAttribute*>(this);
    return NodeImpl::Answer(riid);
  }
};

// Compares the full name with its prefix. Namespace declarations read by the parser are kept in
// nsDef, not in properties, so asking for "xmlns" does not find them. The cast works because
// xmlAttr and xmlNode share their leading fields, up to and including ns.
xmlAttrPtr FindAttribute(xmlNodePtr element, const std::string& name) {
  for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next)
    if (QualifiedName(reinterpret_cast<xmlNodePtr>(attribute)) == name) return attribute;
  return nullptr;
}

// A namespace for a node: the declaration in scope at `scope` with the same
// namespace and prefix, else a new one declared on `owner`.
xmlNsPtr NamespaceFor(xmlDocPtr doc, xmlNodePtr scope, xmlNodePtr owner, const std::string& uri,
                      const std::string& prefix) {
  // An empty URI means no namespace, and the prefix is then ignored.
  if (uri.empty()) return nullptr;
  if (scope) {
    xmlNsPtr found = Xml().xmlSearchNs(doc, scope, prefix.empty() ? nullptr : X(prefix));
    // The prefix may be bound to another URI in scope. With "p" bound to "urn:a" and "urn:b"
    // wanted, the found declaration is not used and a new one is made on owner.
    if (found && S(found->href) == uri) return found;
  }
  return Xml().xmlNewNs(owner, X(uri), prefix.empty() ? nullptr : X(prefix));
}

class Element final : public NodeImpl<IXMLDOMElement> {
 public:
  using NodeImpl::NodeImpl;
  HRESULT get_tagName(BSTR* name) override { return get_nodeName(name); }
  HRESULT getAttribute(BSTR name, BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    xmlAttrPtr attribute = FindAttribute(node_, Utf8(name));
    if (!attribute) return S_FALSE;
    return PutBstr(TakeContent(Xml().xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute))), value);
  }
  HRESULT setAttribute(BSTR name, BSTR value) override {
    const auto [prefix, local] = SplitName(Utf8(name));
    xmlNsPtr ns = nullptr;
    if (!prefix.empty()) {
      ns = Xml().xmlSearchNs(state_->doc, node_, X(prefix));
      // A prefixed name needs a declaration already in scope; none is created here. For "p:id"
      // with no "p" in scope the call fails and the element is unchanged.
      if (!ns) return E_FAIL;
    }
    return Xml().xmlSetNsProp(node_, ns, X(local), X(Utf8(value))) ? S_OK : E_FAIL;
  }
  HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) override {
    if (!attribute) return E_POINTER;
    *attribute = nullptr;
    xmlAttrPtr found = FindAttribute(node_, Utf8(name));
    if (!found) return S_FALSE;
    *attribute = new Attribute(state_, reinterpret_cast<xmlNodePtr>(found));
    return S_OK;
  }
  // Attaches an attribute made by createNode. Its entry in loose_attributes shows that it is still
  // free and supplies the namespace to resolve against this element.
  HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** old) override {
    if (old) *old = nullptr;
    NodeBase* other = Unwrap(attribute);
    if (!other || other->GetState() != state_) return E_INVALIDARG;
    auto* attr = reinterpret_cast<xmlAttrPtr>(other->Node());
    auto loose = state_->loose_attributes.find(attr);
    if (loose == state_->loose_attributes.end()) return E_INVALIDARG;  // attached elsewhere already
    // This copies the pair, which must happen before erase destroys the map entry.
    const auto [uri, prefix] = loose->second;
    state_->loose_attributes.erase(loose);
    // The namespace must be resolved before the loop below, which compares ns pointers. When the
    // declaration is already in scope, both attributes share one xmlNs and the comparison
    // succeeds.
    attr->ns = NamespaceFor(state_->doc, node_, node_, uri, prefix);
    for (xmlAttrPtr same = node_->properties; same; same = same->next) {
      if (Xml().xmlStrEqual(same->name, attr->name) && same->ns == attr->ns) {
        Xml().xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(same));
        // The replaced attribute goes to the detached list so that wrappers of it stay valid. The
        // loop must stop here because unlinking clears same->next.
        state_->Own(reinterpret_cast<xmlNodePtr>(same));
        if (old) *old = new Attribute(state_, reinterpret_cast<xmlNodePtr>(same));
        break;
      }
    }
    // The attribute is linked by hand at the end of the list, which keeps the order of the others.
    // If the one just replaced was the sole attribute, properties is now null and the first branch
    // applies.
    attr->parent = node_;
    attr->doc = state_->doc;
    if (!node_->properties) {
      node_->properties = attr;
    } else {
      xmlAttrPtr last = node_->properties;
      while (last->next) last = last->next;
      last->next = attr;
      attr->prev = last;
    }
    return S_OK;
  }
  HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) override {
    if (!list) return E_POINTER;
    std::vector<xmlNodePtr> nodes;
    CollectElements(node_, Utf8(name), nodes);
    *list = new NodeList(state_, std::move(nodes));
    return S_OK;
  }

 protected:
  void* Answer(REFIID riid) override {
    if (riid == IID_IXMLDOMElement) return static_cast<IXMLDOMElement*>(this);
    return NodeImpl::Answer(riid);
  }
};

// Returns null for text that is not well formed. Naming UTF-8 overrides the encoding in the XML
// declaration, which matters for text converted from UTF-16 that still declares UTF-16. The
// options forbid network access and silence libxml2's error output.
xmlDocPtr ParseUtf8(std::string_view text) {
  return Xml().xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

class Document final : public NodeImpl<IXMLDOMDocument2> {
 public:
  // The state is copied, not moved, because state->doc is read in the same argument list and the
  // order of evaluation is unspecified.
  explicit Document(State state) : NodeImpl(state, reinterpret_cast<xmlNodePtr>(state->doc)) {}

  HRESULT get_documentElement(IXMLDOMElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    xmlNodePtr root = Xml().xmlDocGetRootElement(state_->doc);
    if (!root) return S_FALSE;
    *element = new Element(state_, root);
    return S_OK;
  }
  // Makes elements and attributes; other types give E_NOTIMPL. The new node belongs to this
  // document but is not in its tree until appendChild or setAttributeNode.
  HRESULT createNode(LONG type, BSTR name, BSTR namespace_uri, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    const auto [prefix, local] = SplitName(Utf8(name));
    if (local.empty()) return E_INVALIDARG;
    const std::string uri = Utf8(namespace_uri);
    if (type == NODE_ELEMENT) {
      xmlNodePtr element = Xml().xmlNewDocNode(state_->doc, nullptr, X(local), nullptr);
      if (!element) return E_OUTOFMEMORY;
      state_->Own(element);
      // Looks at the root element first, so a declaration already there is reused and not repeated
      // on the new element. In a document without a root, scope is null and the element declares
      // its own.
      element->ns = NamespaceFor(state_->doc, Xml().xmlDocGetRootElement(state_->doc), element, uri, prefix);
      *node = static_cast<IXMLDOMElement*>(new Element(state_, element));
      return S_OK;
    }
    if (type == NODE_ATTRIBUTE) {
      xmlAttrPtr attribute = Xml().xmlNewDocProp(state_->doc, X(local), nullptr);
      if (!attribute) return E_OUTOFMEMORY;
      // Until it is attached the attribute has no ns, so its node name is the local part alone.
      state_->loose_attributes[attribute] = {uri, prefix};
      *node = static_cast<IXMLDOMAttribute*>(new Attribute(state_, reinterpret_cast<xmlNodePtr>(attribute)));
      return S_OK;
    }
    return E_NOTIMPL;
  }
  HRESULT createElement(BSTR name, IXMLDOMElement** element) override {
    if (!element) return E_POINTER;
    IXMLDOMNode* node = nullptr;
    // A failed createNode leaves node null, and the cast keeps it null. On success the object is
    // an Element, which makes the downcast valid.
    const HRESULT hr = createNode(NODE_ELEMENT, name, nullptr, &node);
    *element = static_cast<IXMLDOMElement*>(node);
    return hr;
  }
  HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) override {
    if (!list) return E_POINTER;
    std::vector<xmlNodePtr> nodes;
    CollectElements(node_, Utf8(name), nodes);
    *list = new NodeList(state_, std::move(nodes));
    return S_OK;
  }
  // Swaps in a new DocState and leaves the old one untouched, so wrappers made earlier keep the
  // old document. They no longer share this document's state, and appendChild here refuses them.
  HRESULT loadXML(BSTR xml, VARIANT_BOOL* success) override {
    xmlDocPtr parsed = ParseUtf8(Utf8(xml));
    const bool ok = parsed != nullptr;
    // On a parse failure the object becomes an empty document, not the previous one, and the call
    // returns S_FALSE.
    if (!parsed) parsed = Xml().xmlNewDoc(X("1.0"));
    state_ = std::make_shared<DocState>(parsed);
    // node_ must change together with state_: if no other wrapper held the old state, the line
    // above has just freed the old document.
    node_ = reinterpret_cast<xmlNodePtr>(parsed);
    if (success) *success = ok ? VARIANT_TRUE : VARIANT_FALSE;
    return ok ? S_OK : S_FALSE;
  }

 protected:
  void* Answer(REFIID riid) override {
    if (riid == IID_IXMLDOMDocument) return static_cast<IXMLDOMDocument*>(this);
    if (riid == IID_IXMLDOMDocument2) return static_cast<IXMLDOMDocument2*>(this);
    return NodeImpl::Answer(riid);
  }
};

// Makes a fresh Document over the same state. A later loadXML on that object changes that object
// alone, not this node or other Document wrappers.
template <class Interface>
HRESULT NodeImpl<Interface>::get_ownerDocument(IXMLDOMDocument** document) {
  if (!document) return E_POINTER;
  *document = new Document(state_);
  return S_OK;
}

// Returns a new wrapper with one reference, which passes to the caller. Text, CDATA, comment and
// processing instruction nodes get a PlainNode. The document case takes its node from the state.
IXMLDOMNode* Wrap(const State& state, xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
      return static_cast<IXMLDOMElement*>(new Element(state, node));
    case XML_ATTRIBUTE_NODE:
      return static_cast<IXMLDOMAttribute*>(new Attribute(state, node));
    case XML_DOCUMENT_NODE:
      return static_cast<IXMLDOMDocument2*>(new Document(state));
    default:
      return new PlainNode(state, node);
  }
}

class NamespaceManager final : public plat::ComObject<IMXNamespaceManager, IID_IMXNamespaceManager> {
 public:
  NamespaceManager() { ++g_live; }
  HRESULT reset() override {
    contexts_.clear();
    return S_OK;
  }
  // Pushes the declarations of the node, and with deep those of its ancestors, nearest first. If
  // the child binds "p" to "urn:b" and the root binds it to "urn:a", the list is p=urn:b, p=urn:a,
  // and the first entry for a prefix wins. An empty document still pushes a context, so each push
  // can be matched by a pop.
  HRESULT pushNodeContext(IXMLDOMNode* node, VARIANT_BOOL deep) override {
    NodeBase* base = Unwrap(node);
    if (!base) return E_INVALIDARG;
    xmlNodePtr at = base->Node();
    if (at->type == XML_DOCUMENT_NODE) at = Xml().xmlDocGetRootElement(base->GetState()->doc);
    Context context;
    // The element test ends the walk at the document node and also skips attributes and text,
    // which have no nsDef.
    for (xmlNodePtr up = at; up && up->type == XML_ELEMENT_NODE; up = deep ? up->parent : nullptr)
      for (xmlNsPtr ns = up->nsDef; ns; ns = ns->next) context.push_back({S(ns->prefix), S(ns->href)});
    // Declarations of the contexts below stay in scope after this one's.
    if (!contexts_.empty()) context.insert(context.end(), contexts_.back().begin(), contexts_.back().end());
    contexts_.push_back(std::move(context));
    return S_OK;
  }
  HRESULT popContext() override {
    if (contexts_.empty()) return E_FAIL;
    contexts_.pop_back();
    return S_OK;
  }
  HRESULT declarePrefix(const WCHAR* prefix, const WCHAR* namespace_uri) override {
    if (contexts_.empty()) contexts_.emplace_back();
    auto& context = contexts_.back();
    // Goes in front so that it hides an earlier binding of the same prefix. It belongs to the top
    // context and disappears with popContext.
    context.insert(context.begin(), {Utf8(prefix), Utf8(namespace_uri)});
    return S_OK;
  }
  // Finds the index-th visible prefix bound to a URI, counting from the innermost declaration.
  // With p=urn:b ahead of p=urn:a, a search for "urn:a" finds nothing, because the second "p" is
  // hidden, and returns E_INVALIDARG.
  HRESULT getPrefix(const WCHAR* namespace_uri, LONG index, WCHAR* prefix, int* length) override {
    if (!length || index < 0) return E_INVALIDARG;
    const std::string uri = Utf8(namespace_uri);
    std::vector<std::string> seen;
    std::vector<std::string> matches;
    if (!contexts_.empty()) {
      for (const auto& [name, href] : contexts_.back()) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;  // shadowed
        seen.push_back(name);
        if (href == uri) matches.push_back(name);
      }
    }
    if (static_cast<std::size_t>(index) >= matches.size()) return E_INVALIDARG;
    return PutText(matches[static_cast<std::size_t>(index)], prefix, length);
  }
  HRESULT getURI(const WCHAR* prefix, IXMLDOMNode* context_node, WCHAR* uri, int* length) override {
    if (!length) return E_INVALIDARG;
    const std::string name = Utf8(prefix);
    // With a node given, the lookup follows the declarations around that node and ignores the
    // context stack. An empty prefix is passed as null, which asks libxml2 for the default
    // namespace.
    if (context_node) {
      NodeBase* base = Unwrap(context_node);
      if (!base) return E_INVALIDARG;
      xmlNodePtr at = base->Node();
      if (at->type == XML_DOCUMENT_NODE) at = Xml().xmlDocGetRootElement(base->GetState()->doc);
      xmlNsPtr ns = at ? Xml().xmlSearchNs(base->GetState()->doc, at, name.empty() ? nullptr : X(name)) : nullptr;
      if (!ns) return S_FALSE;
      return PutText(S(ns->href), uri, length);
    }
    if (!contexts_.empty())
      for (const auto& [bound, href] : contexts_.back())
        if (bound == name) return PutText(href, uri, length);
    return S_FALSE;
  }

 private:
  using Context = std::vector<std::pair<std::string, std::string>>;
  ~NamespaceManager() override { --g_live; }
  // Lengths count UTF-16 units including the final NUL. For "urn:a" needed is 6: a null buffer
  // returns 6 with S_OK, and a buffer of 5 returns 6 with E_OUTOFMEMORY and writes no text.
  static HRESULT PutText(const std::string& utf8, WCHAR* buffer, int* length) {
    const std::u16string text = plat::ToUtf16(utf8);
    const int needed = static_cast<int>(text.size()) + 1;
    if (!buffer) {
      *length = needed;
      return S_OK;
    }
    if (*length < needed) {
      *length = needed;
      return E_OUTOFMEMORY;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    *length = needed;
    return S_OK;
  }
  // A stack whose top is complete in itself, since pushNodeContext copies the entries of the
  // context below into the new one. Lookups therefore read back() alone.
  std::vector<Context> contexts_;
};

xmlDocPtr DocOf(IXMLDOMNode* node) {
  NodeBase* base = Unwrap(node);
  return base ? base->GetState()->doc : nullptr;
}

// Canonicalizes the whole document with inclusive C14N 1.0 and leaves comments out. A null
// document or a failed dump gives the empty string.
std::string Canonical(xmlDocPtr doc) {
  if (!doc) return {};
  xmlChar* out = nullptr;
  const int size = Xml().xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &out);
  std::string text =
      size >= 0 && out ? std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size)) : "";
  XmlFree(out);
  return text;
}

}  // namespace

namespace plat {

IXMLDOMDocument2* CreateXmlDocument() { return new Document(std::make_shared<DocState>(Xml().xmlNewDoc(X("1.0")))); }

// Unlike loadXML, a parse failure gives null here and not an empty document.
IXMLDOMDocument2* ParseXmlDocument(std::string_view utf8) {
  xmlDocPtr doc = ParseUtf8(utf8);
  return doc ? new Document(std::make_shared<DocState>(doc)) : nullptr;
}

IMXNamespaceManager* CreateNamespaceManager() { return new NamespaceManager; }

void RegisterMsxmlClasses() {
  RegisterClassCreator(CLSID_DOMDocument60, [](REFIID riid, void** object) {
    IXMLDOMDocument2* document = CreateXmlDocument();
    // QueryInterface takes the count from 1 to 2 and Release brings it back to 1 for the caller.
    // If the interface is unknown, Release takes it from 1 to 0 and the object is destroyed.
    const HRESULT hr = document->QueryInterface(riid, object);
    document->Release();
    return hr;
  });
  RegisterClassCreator(CLSID_MXNamespaceManager60, [](REFIID riid, void** object) {
    IMXNamespaceManager* manager = CreateNamespaceManager();
    const HRESULT hr = manager->QueryInterface(riid, object);
    manager->Release();
    return hr;
  });
}

// A document is written whole, with its XML declaration, as UTF-8. Other nodes are dumped alone
// through a buffer, with no added indentation. Objects that are not node wrappers give the empty
// string.
std::string XmlText(IXMLDOMNode* node) {
  NodeBase* base = Unwrap(node);
  if (!base) return {};
  xmlNodePtr at = base->Node();
  xmlDocPtr doc = base->GetState()->doc;
  if (at->type == XML_DOCUMENT_NODE) {
    xmlChar* out = nullptr;
    int size = 0;
    Xml().xmlDocDumpMemoryEnc(doc, &out, &size, "UTF-8");
    std::string text = out ? std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size)) : "";
    XmlFree(out);
    return text;
  }
  xmlBufferPtr buffer = Xml().xmlBufferCreate();
  Xml().xmlNodeDump(buffer, doc, at, 0, 0);
  // Copies the text while the buffer still owns it; the next call frees that memory.
  std::string text = S(Xml().xmlBufferContent(buffer));
  Xml().xmlBufferFree(buffer);
  return text;
}

std::string CanonicalXml(IXMLDOMDocument* document) { return Canonical(DocOf(document)); }

std::string CanonicalXmlText(std::string_view utf8) {
  xmlDocPtr doc = ParseUtf8(utf8);
  std::string text = Canonical(doc);
  // This document never gets a DocState, so it is freed by hand and does not show in
  // LiveXmlObjects.
  if (doc) Xml().xmlFreeDoc(doc);
  return text;
}

// Counts documents, node wrappers, lists and namespace managers together. One new empty document
// counts as 2, its DocState and its Document wrapper, and the total returns to 0 once everything
// is released.
long LiveXmlObjects() { return g_live.load(); }

}  // namespace plat
