// The XML DOM of MSXML 6 as the print-ticket code uses it: documents
// (IXMLDOMDocument2), elements, attributes, node lists and the namespace
// manager (IMXNamespaceManager), over libxml2.  Documents parse, edit and
// serialise real XML.
//
// The interfaces keep MSXML's method names; where MSXML passes a VARIANT the
// stand-in takes the plain value (createNode's node type, getAttribute's
// text).  Node wrappers are COM objects of their own: two wrappers of one
// node compare equal through IsSameNode.  A node removed from its document
// stays alive (owned by the document) until the document's last reference
// goes; wrappers hold their document.
//
// Parsing (loadXML, load) reads no external entity and no DTD from outside
// and never touches the network.  getElementsByTagName matches the node name
// as written ("psf:Feature"; "*" matches every element), at any depth below
// the node, in document order.
//
// Classes (registered with the COM stand-in by plat::RegisterMsxmlClasses,
// answered by CoCreateInstance and by the core helpers'
// CreateInstanceOfMSXMLObject): the DOM document
// {88D96A05-F192-11D4-A65F-0040963251E5} and the namespace manager
// {88D96A11-F192-11D4-A65F-0040963251E5}.
#pragma once

#include <string>
#include <string_view>

#include "platform/com.h"
#include "platform/oleauto.h"
#include "platform/wintypes.h"

using VARIANT_BOOL = short;
#define VARIANT_TRUE static_cast<VARIANT_BOOL>(-1)
#define VARIANT_FALSE static_cast<VARIANT_BOOL>(0)

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
};

struct IXMLDOMNodeList;
struct IXMLDOMDocument;

struct IXMLDOMNode : public IUnknown {
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  // S_FALSE and null for the document node.
  virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
  virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  // The text of the node and its descendants; setting it replaces the
  // children by one text node (an attribute's value).
  virtual HRESULT get_text(BSTR* text) = 0;
  virtual HRESULT put_text(BSTR text) = 0;
  virtual HRESULT get_xml(BSTR* xml) = 0;
  // The empty text without a namespace.
  virtual HRESULT get_namespaceURI(BSTR* uri) = 0;
  virtual HRESULT get_prefix(BSTR* prefix) = 0;
  virtual HRESULT get_baseName(BSTR* name) = 0;
  // Appends an element made by this document (moving it when it has a
  // parent); the appended node in `out` when asked.
  virtual HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** out) = 0;
  // E_INVALIDARG when `child` is not a child of this node.
  virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** out) = 0;
  virtual HRESULT get_ownerDocument(IXMLDOMDocument** document) = 0;
  // Stand-in extension: whether both wrap the same node.
  virtual bool IsSameNode(IXMLDOMNode* other) = 0;

 protected:
  ~IXMLDOMNode() = default;
};

struct IXMLDOMAttribute : public IXMLDOMNode {
  virtual HRESULT get_name(BSTR* name) = 0;
  virtual HRESULT get_value(BSTR* value) = 0;
  virtual HRESULT put_value(BSTR value) = 0;

 protected:
  ~IXMLDOMAttribute() = default;
};

struct IXMLDOMElement : public IXMLDOMNode {
  virtual HRESULT get_tagName(BSTR* name) = 0;
  // S_FALSE and null when the element has no such attribute (name as written).
  virtual HRESULT getAttribute(BSTR name, BSTR* value) = 0;
  virtual HRESULT setAttribute(BSTR name, BSTR value) = 0;
  virtual HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) = 0;
  // Attaches an attribute made by createNode (replacing one of the same
  // name and namespace; the replaced one in `old`, else null).
  virtual HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** old) = 0;
  virtual HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) = 0;

 protected:
  ~IXMLDOMElement() = default;
};

struct IXMLDOMNodeList : public IUnknown {
  // S_FALSE and null past the end.
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
  virtual HRESULT get_length(LONG* length) = 0;
  virtual HRESULT nextNode(IXMLDOMNode** node) = 0;
  virtual HRESULT reset() = 0;

 protected:
  ~IXMLDOMNodeList() = default;
};

struct IXMLDOMDocument : public IXMLDOMNode {
  // S_FALSE and null for an empty document.
  virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;
  // An element or attribute (NODE_ELEMENT, NODE_ATTRIBUTE) of the qualified
  // name in the namespace (empty or null: none), not yet in the tree.
  virtual HRESULT createNode(LONG type, BSTR name, BSTR namespace_uri, IXMLDOMNode** node) = 0;
  virtual HRESULT createElement(BSTR name, IXMLDOMElement** element) = 0;
  virtual HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) = 0;
  // Replaces the document by the parsed text; VARIANT_FALSE (and S_FALSE)
  // for text that is not well-formed, the document then empty.
  virtual HRESULT loadXML(BSTR xml, VARIANT_BOOL* success) = 0;

 protected:
  ~IXMLDOMDocument() = default;
};

struct IXMLDOMDocument2 : public IXMLDOMDocument {
 protected:
  ~IXMLDOMDocument2() = default;
};

struct IMXNamespaceManager : public IUnknown {
  virtual HRESULT reset() = 0;
  // Pushes the declarations in scope at the node (with `deep`, those of its
  // ancestors too) as a new context.
  virtual HRESULT pushNodeContext(IXMLDOMNode* node, VARIANT_BOOL deep) = 0;
  // E_FAIL when no context is pushed.
  virtual HRESULT popContext() = 0;
  virtual HRESULT declarePrefix(const WCHAR* prefix, const WCHAR* namespace_uri) = 0;
  // The index-th prefix bound to the namespace in the current context (the
  // innermost declaration first); `*length` in and out in characters with
  // the NUL; a null buffer asks for the length; E_INVALIDARG past the last.
  virtual HRESULT getPrefix(const WCHAR* namespace_uri, LONG index, WCHAR* prefix, int* length) = 0;
  // The namespace bound to a prefix (the empty prefix: the default
  // namespace) in the current context, or, with a context node, at that
  // node; S_FALSE when it is not bound.
  virtual HRESULT getURI(const WCHAR* prefix, IXMLDOMNode* context_node, WCHAR* uri, int* length) = 0;

 protected:
  ~IMXNamespaceManager() = default;
};

inline constexpr IID IID_IXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMElement = {
    0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMAttribute = {
    0x2933BF85, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMNodeList = {
    0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMDocument = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMDocument2 = {
    0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// {C90352F6-643C-4FBC-BB23-E996EB2D51FD}
inline constexpr IID IID_IMXNamespaceManager = {
    0xC90352F6, 0x643C, 0x4FBC, {0xBB, 0x23, 0xE9, 0x96, 0xEB, 0x2D, 0x51, 0xFD}};
// {88D96A05-F192-11D4-A65F-0040963251E5}
inline constexpr CLSID CLSID_DOMDocument60 = {
    0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
// {88D96A11-F192-11D4-A65F-0040963251E5}
inline constexpr CLSID CLSID_MXNamespaceManager60 = {
    0x88D96A11, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};

namespace plat {

// A new empty document (one reference, the caller's).
IXMLDOMDocument2* CreateXmlDocument();
// A document holding the parsed UTF-8 text; null when it is not well-formed.
IXMLDOMDocument2* ParseXmlDocument(std::string_view utf8);
IMXNamespaceManager* CreateNamespaceManager();
// Registers the two classes above with the COM stand-in (again after each
// reset).
void RegisterMsxmlClasses();
// The document (or node) as UTF-8 text, and in canonical form (C14N 1.0
// without comments) for comparisons; empty for a node of another kind.
std::string XmlText(IXMLDOMNode* node);
std::string CanonicalXml(IXMLDOMDocument* document);
// Canonical form of UTF-8 text; empty when it does not parse.
std::string CanonicalXmlText(std::string_view utf8);
// Wrappers and documents alive.
long LiveXmlObjects();

}  // namespace plat
