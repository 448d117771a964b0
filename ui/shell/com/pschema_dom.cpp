/*
 * Builds, searches and edits Print Schema XML over MSXML in three layers. CXmlDomHelper does
 * namespace-aware DOM work on one document, CPrintSchemaDomHelper adds the schema's element kinds,
 * and the CPt classes wrap single elements for callers. Init must succeed first, since it fetches
 * the root and the namespace manager through which names get their prefixes. Searches in the
 * helpers answer S_FALSE for no match, so S_OK, not SUCCEEDED, is the test for a hit. CPtDocument
 * owns the helper; wrappers made from it borrow that pointer and must not outlive it.
 */
#include "ui/shell/com/pschema_dom.h"

#include <string>
#include <vector>

namespace Qvpf {
namespace {

// A BSTR for the duration of one call.
class Bstr {
 public:
  // An empty string still yields a zero-length BSTR; text_ is null only when the allocation fails.
  // A temporary lives to the end of the full expression, so the string stays valid throughout the
  // call it is passed to.
  explicit Bstr(const std::u16string& text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return text_; }
  BSTR* Out() { return &text_; }

 private:
  BSTR text_;
};

// Takes ownership: the BSTR is freed here and must not be used again. Null gives an empty string.
std::u16string TakeBstr(BSTR text) {
  std::u16string value = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
  SysFreeString(text);
  return value;
}

// The text's length within the bound; false beyond it.
bool BoundedLength(const WCHAR* text, std::size_t* length) {
  // Null counts as length 0. A text of exactly kMaxTextLength characters passes; one more returns
  // false and leaves *length untouched.
  std::size_t n = 0;
  if (text)
    while (text[n]) {
      if (++n > kMaxTextLength) return false;
    }
  *length = n;
  return true;
}

bool IsEmpty(const WCHAR* text) { return !text || !*text; }

template <class T>
void ReleaseAll(T*& pointer) {
  // Gives up one reference, not every one the object has, and nulls the pointer so that a repeated
  // call does nothing.
  if (pointer) pointer->Release();
  pointer = nullptr;
}

// *size counts characters including the terminator. For the text A4, needed is 2 + 1 = 3: a null
// buffer or a *size of 2 returns false with *size set to 3, so a caller can ask once for the size
// and once for the text. On success *size keeps the caller's value.
bool CopyText(const std::u16string& text, WCHAR* buffer, DWORD* size) {
  if (!size) return false;
  const DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    return false;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CXmlDomHelper
// ---------------------------------------------------------------------------
CXmlDomHelper::~CXmlDomHelper() {
  ReleaseAll(namespaces_);
  ReleaseAll(root_);
  ReleaseAll(document_);
}

// Call it once per object: a second call would overwrite pointers that still hold references. The
// core is used only here, to create the namespace manager, and is not kept.
HRESULT CXmlDomHelper::Init(IXMLDOMDocument2* document, IPrintCoreHelper* core) {
  if (!document || !core) return E_INVALIDARG;
  document_ = document;
  document_->AddRef();
  void* manager = nullptr;
  HRESULT hr =
      core->CreateInstanceOfMSXMLObject(CLSID_MXNamespaceManager60, nullptr, 0, IID_IMXNamespaceManager, &manager);
  if (SUCCEEDED(hr) && manager) {
    namespaces_ = static_cast<IMXNamespaceManager*>(manager);
    hr = document_->get_documentElement(&root_);
    // A document without a root answers S_FALSE, which FAILED would let through, so it is turned
    // into an error.
    if (hr == S_FALSE || !root_) hr = E_FAIL;
  } else if (SUCCEEDED(hr)) {
    hr = E_FAIL;
  }
  // Failure leaves the helper empty, and the methods that need the root or the namespace manager
  // then return an error.
  if (FAILED(hr)) {
    ReleaseAll(namespaces_);
    ReleaseAll(root_);
    ReleaseAll(document_);
  }
  return hr;
}

// The result is borrowed, without an AddRef, and is null when both parent and root_ are null.
IXMLDOMNode* CXmlDomHelper::ParentOrRoot(IXMLDOMNode* parent) { return parent ? parent : root_; }

// Looks the prefix up among the declarations visible at the root, whatever element the caller is
// working on. The first getPrefix call only obtains the length; the second fills the buffer.
HRESULT CXmlDomHelper::GetPrefixOfNamespace(const WCHAR* ns, std::u16string& prefix) {
  if (!namespaces_ || !root_) return E_FAIL;
  HRESULT hr = namespaces_->pushNodeContext(root_, VARIANT_TRUE);
  if (FAILED(hr)) return hr;
  int length = 0;
  hr = namespaces_->getPrefix(ns, 0, nullptr, &length);
  if (SUCCEEDED(hr)) {
    // One zero-filled character beyond the reported length guarantees a terminator for the
    // assignment below.
    std::vector<WCHAR> text(static_cast<std::size_t>(length) + 1, 0);
    hr = namespaces_->getPrefix(ns, 0, text.data(), &length);
    if (SUCCEEDED(hr)) prefix = text.data();
  }
  // Undoes the push on success and failure alike; a context left behind would affect later
  // lookups.
  namespaces_->popContext();
  return hr;
}

// With an empty ns the name stays unprefixed. Otherwise the prefix comes from the root's
// declarations: if ns is bound to psk, the name ISOA4 becomes psk:ISOA4. An empty prefix gives
// plain ISOA4, with no leading colon.
HRESULT CXmlDomHelper::MakeQualifiedName(const WCHAR* ns, const WCHAR* name, std::u16string& qualified) {
  std::size_t length = 0;
  if (!BoundedLength(name, &length) || !BoundedLength(ns, &length)) return E_INVALIDARG;
  const std::u16string local = name ? name : u"";
  if (IsEmpty(ns)) {
    qualified = local;
    return S_OK;
  }
  std::u16string prefix;
  const HRESULT hr = GetPrefixOfNamespace(ns, prefix);
  if (FAILED(hr)) return hr;
  qualified = prefix.empty() ? local : prefix + u":" + local;
  return S_OK;
}

// Matches the qualified name, prefix included, and covers descendants at every depth, not just
// direct children. A null parent means the root. The caller releases the list.
HRESULT CXmlDomHelper::GetElementsByTagName(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name,
                                            IXMLDOMNodeList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  std::u16string qualified;
  HRESULT hr = MakeQualifiedName(ns, name, qualified);
  if (FAILED(hr)) return hr;
  IXMLDOMNode* at = ParentOrRoot(parent);
  if (!at) return E_FAIL;
  void* element = nullptr;
  hr = at->QueryInterface(IID_IXMLDOMElement, &element);
  if (FAILED(hr)) return hr;
  auto* as_element = static_cast<IXMLDOMElement*>(element);
  hr = as_element->getElementsByTagName(Bstr(qualified), list);
  as_element->Release();
  return hr;
}

HRESULT CXmlDomHelper::CountElements(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name, LONG* count) {
  if (!count) return E_POINTER;
  IXMLDOMNodeList* list = nullptr;
  HRESULT hr = GetElementsByTagName(parent, ns, name, &list);
  if (FAILED(hr)) return hr;
  hr = list->get_length(count);
  list->Release();
  return hr;
}

// Appends the new element as the last child of parent, or of the root when parent is null. The
// caller gets a reference besides the one the tree holds.
HRESULT CXmlDomHelper::CreateElement(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name,
                                     IXMLDOMElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  std::u16string qualified;
  HRESULT hr = MakeQualifiedName(ns, name, qualified);
  if (FAILED(hr)) return hr;
  IXMLDOMNode* at = ParentOrRoot(parent);
  if (!at || !document_) return E_FAIL;
  IXMLDOMNode* node = nullptr;
  hr = document_->createNode(NODE_ELEMENT, Bstr(qualified), Bstr(ns ? ns : u""), &node);
  if (FAILED(hr)) return hr;
  hr = at->appendChild(node, nullptr);
  if (SUCCEEDED(hr)) hr = node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(element));
  node->Release();
  return hr;
}

// The value is turned into a qualified name just like the attribute's own name. Both are settled
// before any node is made, so a name that cannot be qualified leaves the element untouched.
HRESULT CXmlDomHelper::SetQNameAttribute(IXMLDOMElement* element, const WCHAR* attribute_ns,
                                         const WCHAR* attribute_name, const WCHAR* value_ns, const WCHAR* value_name,
                                         IXMLDOMAttribute** attribute) {
  if (attribute) *attribute = nullptr;
  if (!element || !document_) return E_INVALIDARG;
  std::u16string name;
  std::u16string value;
  HRESULT hr = MakeQualifiedName(attribute_ns, attribute_name, name);
  if (SUCCEEDED(hr)) hr = MakeQualifiedName(value_ns, value_name, value);
  if (FAILED(hr)) return hr;
  IXMLDOMNode* node = nullptr;
  hr = document_->createNode(NODE_ATTRIBUTE, Bstr(name), Bstr(attribute_ns ? attribute_ns : u""), &node);
  if (FAILED(hr)) return hr;
  IXMLDOMAttribute* made = nullptr;
  hr = node->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(&made));
  node->Release();
  if (FAILED(hr)) return hr;
  hr = made->put_value(Bstr(value));
  IXMLDOMAttribute* old = nullptr;
  // Setting an attribute that already exists replaces it; the displaced node comes back in old and
  // has to be released.
  if (SUCCEEDED(hr)) hr = element->setAttributeNode(made, &old);
  ReleaseAll(old);
  // The reference goes to the caller if one was asked for and is dropped otherwise; the element
  // keeps its own.
  if (SUCCEEDED(hr) && attribute)
    *attribute = made;
  else
    made->Release();
  return hr;
}

HRESULT CXmlDomHelper::GetRootElement(IXMLDOMElement** root) {
  if (!root) return E_POINTER;
  *root = root_;
  if (!root_) return E_FAIL;
  root_->AddRef();
  return S_OK;
}

HRESULT CXmlDomHelper::GetElementByIndex(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name, LONG index,
                                         IXMLDOMElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  IXMLDOMNodeList* list = nullptr;
  HRESULT hr = GetElementsByTagName(parent, ns, name, &list);
  if (FAILED(hr)) return hr;
  IXMLDOMNode* node = nullptr;
  hr = list->get_item(index, &node);
  list->Release();
  // An index past the end gives S_FALSE and no node. S_OK without a node is mapped to S_FALSE too,
  // so it cannot pass for a hit.
  if (hr != S_OK || !node) return hr == S_OK ? S_FALSE : hr;
  hr = node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(element));
  node->Release();
  return hr;
}

HRESULT CXmlDomHelper::GetAttributeNode(IXMLDOMElement* element, const WCHAR* name, IXMLDOMAttribute** attribute) {
  if (!element || !attribute) return E_INVALIDARG;
  std::size_t length = 0;
  if (!BoundedLength(name, &length)) return E_INVALIDARG;
  return element->getAttributeNode(Bstr(name ? name : u""), attribute);
}

// Returns the first element in list order whose attribute text equals value exactly. For a name
// attribute that includes the prefix, which is why FindNamed passes a qualified name. A null value
// is compared as an empty string.
HRESULT CXmlDomHelper::FindElementByAttribute(IXMLDOMNodeList* list, const WCHAR* attribute, const WCHAR* value,
                                              IXMLDOMElement** element) {
  if (!list || !element) return E_INVALIDARG;
  *element = nullptr;
  std::size_t length = 0;
  if (!BoundedLength(attribute, &length) || !BoundedLength(value, &length)) return E_INVALIDARG;
  const std::u16string wanted = value ? value : u"";
  LONG count = 0;
  list->get_length(&count);
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNode* node = nullptr;
    if (list->get_item(i, &node) != S_OK || !node) continue;
    IXMLDOMElement* candidate = nullptr;
    if (SUCCEEDED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&candidate)))) {
      BSTR text = nullptr;
      // An element without the attribute does not answer S_OK, so it does not match even an empty
      // value. TakeBstr frees the text whichever way the comparison goes.
      if (candidate->getAttribute(Bstr(attribute ? attribute : u""), &text) == S_OK && TakeBstr(text) == wanted) {
        node->Release();
        *element = candidate;
        return S_OK;
      }
      candidate->Release();
    }
    node->Release();
  }
  return S_FALSE;
}

HRESULT CXmlDomHelper::RemoveChild(IXMLDOMNode* parent, IXMLDOMNode* child) {
  IXMLDOMNode* at = ParentOrRoot(parent);
  if (!at || !child) return E_INVALIDARG;
  IXMLDOMNode* removed = nullptr;
  const HRESULT hr = at->removeChild(child, &removed);
  ReleaseAll(removed);
  return hr;
}

// Resolves the prefix in the context of node, so declarations on it and its ancestors count,
// whereas GetPrefixOfNamespace looks from the root. A name without a colon is looked up with an
// empty prefix. ns is written only on success.
HRESULT CXmlDomHelper::GetNamespaceOfQName(IXMLDOMNode* node, const WCHAR* qualified, std::u16string& ns) {
  if (!node || !namespaces_) return E_INVALIDARG;
  std::u16string prefix;
  HRESULT hr = GetPrefix(qualified, prefix);
  if (FAILED(hr)) return hr;
  hr = namespaces_->pushNodeContext(node, VARIANT_TRUE);
  if (FAILED(hr)) return hr;
  int length = 0;
  hr = namespaces_->getURI(prefix.c_str(), nullptr, nullptr, &length);
  if (hr == S_OK) {
    std::vector<WCHAR> text(static_cast<std::size_t>(length) + 1, 0);
    hr = namespaces_->getURI(prefix.c_str(), nullptr, text.data(), &length);
    if (hr == S_OK) ns = text.data();
  } else if (hr == S_FALSE) {
    // An unbound prefix is reported as S_FALSE, a success code; GetNameParts tests with SUCCEEDED,
    // so it must become an error.
    hr = E_FAIL;
  }
  namespaces_->popContext();
  return hr;
}

// For psk:ISOA4 the colon is at index 3 and the name is the text from index 4, ISOA4. Without a
// colon the whole text is the name; with several, the first one splits.
HRESULT CXmlDomHelper::GetLocalName(const WCHAR* qualified, std::u16string& name) {
  std::size_t length = 0;
  if (!qualified || !BoundedLength(qualified, &length)) return E_INVALIDARG;
  const std::u16string text(qualified, length);
  const std::size_t colon = text.find(u':');
  name = colon == std::u16string::npos ? text : text.substr(colon + 1);
  return S_OK;
}

// Splits at the same colon as GetLocalName: psk:ISOA4 gives psk. A name without a colon gives an
// empty prefix, still with S_OK.
HRESULT CXmlDomHelper::GetPrefix(const WCHAR* qualified, std::u16string& prefix) {
  std::size_t length = 0;
  if (!qualified || !BoundedLength(qualified, &length)) return E_INVALIDARG;
  const std::u16string text(qualified, length);
  const std::size_t colon = text.find(u':');
  prefix = colon == std::u16string::npos ? std::u16string() : text.substr(0, colon);
  return S_OK;
}

// ---------------------------------------------------------------------------
// CPrintSchemaDomHelper
// ---------------------------------------------------------------------------
HRESULT CPrintSchemaDomHelper::CreateNamed(IXMLDOMNode* parent, const WCHAR* kind, const WCHAR* ns, const WCHAR* name,
                                           IXMLDOMElement** element) {
  HRESULT hr = CreateElement(parent, kPsfNamespace, kind, element);
  if (FAILED(hr)) return hr;
  hr = SetQNameAttribute(*element, nullptr, u"name", ns, name, nullptr);
  if (FAILED(hr)) {
    // The element is already in the tree at this point, so it has to be taken out again; otherwise
    // a nameless element would stay behind.
    RemoveChild(ParentOrRoot(parent), *element);
    ReleaseAll(*element);
  }
  return hr;
}

// Collects the elements of this kind below parent, then picks the first whose name attribute
// equals the qualified name. S_FALSE means none matched.
HRESULT CPrintSchemaDomHelper::FindNamed(IXMLDOMNode* parent, const WCHAR* kind, const WCHAR* ns, const WCHAR* name,
                                         IXMLDOMElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  std::u16string qualified;
  HRESULT hr = MakeQualifiedName(ns, name, qualified);
  if (FAILED(hr)) return hr;
  IXMLDOMNodeList* list = nullptr;
  hr = GetElementsByTagName(parent, kPsfNamespace, kind, &list);
  if (FAILED(hr)) return hr;
  hr = FindElementByAttribute(list, u"name", qualified.c_str(), element);
  list->Release();
  return hr;
}

HRESULT CPrintSchemaDomHelper::CreateFeature(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name,
                                             IXMLDOMElement** element) {
  return CreateNamed(parent, u"Feature", ns, name, element);
}

// The name and constrained attributes are independent and optional; with both empty the result is
// a bare Option. If setting either one fails, the element is removed again, as in CreateNamed.
HRESULT CPrintSchemaDomHelper::CreateOption(IXMLDOMNode* parent, const WCHAR* name_ns, const WCHAR* name,
                                            const WCHAR* constrained_ns, const WCHAR* constrained,
                                            IXMLDOMElement** element) {
  HRESULT hr = CreateElement(parent, kPsfNamespace, u"Option", element);
  if (FAILED(hr)) return hr;
  if (!IsEmpty(name)) hr = SetQNameAttribute(*element, nullptr, u"name", name_ns, name, nullptr);
  if (SUCCEEDED(hr) && !IsEmpty(constrained))
    hr = SetQNameAttribute(*element, nullptr, u"constrained", constrained_ns, constrained, nullptr);
  if (FAILED(hr)) {
    RemoveChild(ParentOrRoot(parent), *element);
    ReleaseAll(*element);
  }
  return hr;
}

HRESULT CPrintSchemaDomHelper::CreateProperty(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name,
                                              IXMLDOMElement** element) {
  return CreateNamed(parent, u"Property", ns, name, element);
}

HRESULT CPrintSchemaDomHelper::CreateScoredProperty(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name,
                                                    IXMLDOMElement** element) {
  return CreateNamed(parent, u"ScoredProperty", ns, name, element);
}

HRESULT CPrintSchemaDomHelper::CreateValueFromInteger(IXMLDOMNode* parent, const WCHAR* type_ns, const WCHAR* type_name,
                                                      LONG value, IXMLDOMElement** element) {
  // Digits and minus sign are ASCII, so widening them one character at a time is exact: -12 stays
  // -12.
  const std::string digits = std::to_string(value);
  const std::u16string text(digits.begin(), digits.end());
  return CreateValue(parent, type_ns, type_name, text.c_str(), element);
}

HRESULT CPrintSchemaDomHelper::CreateValue(IXMLDOMNode* parent, const WCHAR* type_ns, const WCHAR* type_name,
                                           const WCHAR* text, IXMLDOMElement** element) {
  std::size_t length = 0;
  // Checked before the element is created, so overlong text leaves the tree unchanged.
  if (!BoundedLength(text, &length)) return E_INVALIDARG;
  HRESULT hr = CreateElement(parent, kPsfNamespace, u"Value", element);
  if (FAILED(hr)) return hr;
  if (!IsEmpty(type_name)) hr = SetQNameAttribute(*element, kXsiNamespace, u"type", type_ns, type_name, nullptr);
  if (SUCCEEDED(hr)) hr = (*element)->put_text(Bstr(text ? text : u""));
  if (FAILED(hr)) {
    RemoveChild(ParentOrRoot(parent), *element);
    ReleaseAll(*element);
  }
  return hr;
}

HRESULT CPrintSchemaDomHelper::FindFeature(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name,
                                           IXMLDOMElement** element) {
  return FindNamed(parent, u"Feature", ns, name, element);
}

HRESULT CPrintSchemaDomHelper::FindOption(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name,
                                          IXMLDOMElement** element) {
  return FindNamed(parent, u"Option", ns, name, element);
}

HRESULT CPrintSchemaDomHelper::FindFirstOption(IXMLDOMNode* parent, IXMLDOMElement** element) {
  // The list is in document order, so index 0 is the first Option below parent; with none present
  // the result is S_FALSE.
  return GetElementByIndex(parent, kPsfNamespace, u"Option", 0, element);
}

HRESULT CPrintSchemaDomHelper::FindProperty(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name,
                                            IXMLDOMElement** element) {
  return FindNamed(parent, u"Property", ns, name, element);
}

HRESULT CPrintSchemaDomHelper::FindScoredProperty(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name,
                                                  IXMLDOMElement** element) {
  return FindNamed(parent, u"ScoredProperty", ns, name, element);
}

HRESULT CPrintSchemaDomHelper::FindFirstValue(IXMLDOMNode* parent, IXMLDOMElement** element) {
  return GetElementByIndex(parent, kPsfNamespace, u"Value", 0, element);
}

// ---------------------------------------------------------------------------
// Node wrappers
// ---------------------------------------------------------------------------
namespace {

// Turns a helper's result into a wrapper, or into null for an error, S_FALSE or a missing element.
// It uses up the reference in element on both paths, so callers must not release it themselves.
template <class T>
std::unique_ptr<T> Made(CPrintSchemaDomHelper* helper, HRESULT hr, IXMLDOMElement* element) {
  if (hr != S_OK || !element) {
    if (element) element->Release();
    return nullptr;
  }
  auto wrapper = std::make_unique<T>(helper, element);
  element->Release();  // the wrapper holds its own reference
  return wrapper;
}

// Uses up the reference in found on every path. A search without a match and a failed removal both
// give false.
bool RemoveFound(CPrintSchemaDomHelper* helper, IXMLDOMElement* parent, HRESULT hr, IXMLDOMElement* found) {
  if (hr != S_OK || !found) {
    if (found) found->Release();
    return false;
  }
  const bool removed = helper->RemoveChild(parent, found) == S_OK;
  found->Release();
  return removed;
}

}  // namespace

// Takes its own reference to the element but only borrows helper.
CPtNode::CPtNode(CPrintSchemaDomHelper* helper, IXMLDOMElement* node) : helper_(helper), node_(node) {
  if (node_) node_->AddRef();
}

CPtNode::~CPtNode() {
  if (node_) node_->Release();
}

bool CPtNode::CopyQualifiedName(const WCHAR* ns, const WCHAR* name, WCHAR* buffer, DWORD* size) {
  if (!helper_ || !node_) return false;
  std::u16string qualified;
  if (FAILED(helper_->MakeQualifiedName(ns, name, qualified))) return false;
  return CopyText(qualified, buffer, size);
}

std::unique_ptr<CPtFeature> CPtContainer::CreateFeature(const WCHAR* ns, const WCHAR* name) {
  if (!helper_ || !node_) return nullptr;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->CreateFeature(node_, ns, name, &element);
  return Made<CPtFeature>(helper_, hr, element);
}

std::unique_ptr<CPtFeature> CPtContainer::FindFeature(const WCHAR* ns, const WCHAR* name) {
  if (!helper_ || !node_) return nullptr;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->FindFeature(node_, ns, name, &element);
  return Made<CPtFeature>(helper_, hr, element);
}

// Removes the first match only; a second feature of the same name needs another call.
bool CPtContainer::RemoveFeature(const WCHAR* ns, const WCHAR* name) {
  if (!helper_ || !node_) return false;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->FindFeature(node_, ns, name, &element);
  return RemoveFound(helper_, node_, hr, element);
}

// appendChild moves a node that is already in the tree, so the element of other leaves its former
// parent. Both wrappers keep their references.
bool CPtContainer::AppendNode(CPtNode& other) {
  if (!node_ || !other.GetNode()) return false;
  return node_->appendChild(other.GetNode(), nullptr) == S_OK;
}

// The base starts empty and the members are filled only after Init and GetRootElement have both
// succeeded, so a failed setup leaves node_ and helper_ null together. Nothing is reported here;
// callers notice through the null and false results of later calls.
CPtDocument::CPtDocument(IXMLDOMDocument2* document, IPrintCoreHelper* core) : CPtContainer(nullptr, nullptr) {
  auto helper = std::make_unique<CPrintSchemaDomHelper>();
  if (FAILED(helper->Init(document, core))) return;
  IXMLDOMElement* root = nullptr;
  if (helper->GetRootElement(&root) != S_OK) return;
  node_ = root;  // the reference GetRootElement gave
  owned_helper_ = std::move(helper);
  helper_ = owned_helper_.get();
}

CPtDocument::~CPtDocument() {
  // The base destructor also releases a non-null node_, so the pointer is cleared after this
  // Release to avoid a second one.
  if (node_) node_->Release();
  node_ = nullptr;
}

bool CPtFeature::SetName(const WCHAR* ns, const WCHAR* name) {
  if (!helper_ || !node_) return false;
  std::u16string qualified;
  if (FAILED(helper_->MakeQualifiedName(ns, name, qualified))) return false;
  return node_->setAttribute(Bstr(u"name"), Bstr(qualified)) == S_OK;
}

std::unique_ptr<CPtProperty> CPtFeature::CreateProperty(const WCHAR* ns, const WCHAR* name) {
  if (!helper_ || !node_) return nullptr;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->CreateProperty(node_, ns, name, &element);
  return Made<CPtProperty>(helper_, hr, element);
}

std::unique_ptr<CPtOption> CPtFeature::CreateOption(const WCHAR* name_ns, const WCHAR* name,
                                                    const WCHAR* constrained_ns, const WCHAR* constrained) {
  if (!helper_ || !node_) return nullptr;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->CreateOption(node_, name_ns, name, constrained_ns, constrained, &element);
  return Made<CPtOption>(helper_, hr, element);
}

std::unique_ptr<CPtOption> CPtFeature::FindOption(const WCHAR* ns, const WCHAR* name) {
  if (!helper_ || !node_) return nullptr;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->FindOption(node_, ns, name, &element);
  return Made<CPtOption>(helper_, hr, element);
}

std::unique_ptr<CPtOption> CPtFeature::FindFirstOption() {
  if (!helper_ || !node_) return nullptr;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->FindFirstOption(node_, &element);
  return Made<CPtOption>(helper_, hr, element);
}

bool CPtFeature::RemoveOption(const WCHAR* ns, const WCHAR* name) {
  if (!helper_ || !node_) return false;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->FindOption(node_, ns, name, &element);
  return RemoveFound(helper_, node_, hr, element);
}

bool CPtFeature::RemoveFirstOption() {
  if (!helper_ || !node_) return false;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->FindFirstOption(node_, &element);
  return RemoveFound(helper_, node_, hr, element);
}

std::unique_ptr<CPtProperty> CPtOption::CreateScoredProperty(const WCHAR* ns, const WCHAR* name) {
  if (!helper_ || !node_) return nullptr;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->CreateScoredProperty(node_, ns, name, &element);
  return Made<CPtProperty>(helper_, hr, element);
}

std::unique_ptr<CPtProperty> CPtOption::FindScoredProperty(const WCHAR* ns, const WCHAR* name) {
  if (!helper_ || !node_) return nullptr;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->FindScoredProperty(node_, ns, name, &element);
  return Made<CPtProperty>(helper_, hr, element);
}

bool CPtOption::RemoveScoredProperty(const WCHAR* ns, const WCHAR* name) {
  if (!helper_ || !node_) return false;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->FindScoredProperty(node_, ns, name, &element);
  return RemoveFound(helper_, node_, hr, element);
}

// The name attribute wins. Only if it cannot be read is the name taken from the first Value of the
// OptionName scored property. A buffer too small for the attribute returns false with the needed
// size and does not try the property.
bool CPtOption::GetName(WCHAR* buffer, DWORD* size) {
  if (!helper_ || !node_) return false;
  BSTR text = nullptr;
  if (node_->getAttribute(Bstr(u"name"), &text) == S_OK) return CopyText(TakeBstr(text), buffer, size);
  std::unique_ptr<CPtProperty> property = FindScoredProperty(kPsfNamespace, u"OptionName");
  if (!property) return false;
  std::unique_ptr<CPtValue> value = property->FindFirstValue();
  return value && value->GetText(buffer, size);
}

// Reads the name attribute only, without the OptionName fallback of GetName. The parts are written
// in turn, so ns may already be set when the result is false.
bool CPtOption::GetNameParts(std::u16string& ns, std::u16string& name) {
  if (!helper_ || !node_) return false;
  BSTR text = nullptr;
  if (node_->getAttribute(Bstr(u"name"), &text) != S_OK) return false;
  const std::u16string qualified = TakeBstr(text);
  return SUCCEEDED(helper_->GetNamespaceOfQName(node_, qualified.c_str(), ns)) &&
         SUCCEEDED(helper_->GetLocalName(qualified.c_str(), name));
}

// An existing name attribute is simply overwritten. Otherwise the attribute is added and the
// OptionName property, where GetName would have found the old name, is removed.
bool CPtOption::SetName(const WCHAR* ns, const WCHAR* name) {
  if (!helper_ || !node_) return false;
  BSTR text = nullptr;
  if (node_->getAttribute(Bstr(u"name"), &text) == S_OK) {
    SysFreeString(text);
    std::u16string qualified;
    if (FAILED(helper_->MakeQualifiedName(ns, name, qualified))) return false;
    return node_->setAttribute(Bstr(u"name"), Bstr(qualified)) == S_OK;
  }
  if (FAILED(helper_->SetQNameAttribute(node_, nullptr, u"name", ns, name, nullptr))) return false;
  // Runs after the attribute is in place, so a failure to add it leaves the old name intact. The
  // result is ignored because the option may have had no such property.
  RemoveScoredProperty(kPsfNamespace, u"OptionName");
  return true;
}

std::unique_ptr<CPtValue> CPtProperty::CreateStringValue(const WCHAR* text) {
  if (!helper_ || !node_) return nullptr;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->CreateValue(node_, kXsdNamespace, u"string", text, &element);
  return Made<CPtValue>(helper_, hr, element);
}

// The name is stored as text, so its prefix is resolved before the Value is created; if that
// fails, nothing is added.
std::unique_ptr<CPtValue> CPtProperty::CreateQNameValue(const WCHAR* ns, const WCHAR* name) {
  if (!helper_ || !node_) return nullptr;
  std::u16string qualified;
  if (FAILED(helper_->MakeQualifiedName(ns, name, qualified))) return nullptr;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->CreateValue(node_, kXsdNamespace, u"QName", qualified.c_str(), &element);
  return Made<CPtValue>(helper_, hr, element);
}

std::unique_ptr<CPtValue> CPtProperty::CreateIntegerValue(LONG value) {
  if (!helper_ || !node_) return nullptr;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->CreateValueFromInteger(node_, kXsdNamespace, u"integer", value, &element);
  return Made<CPtValue>(helper_, hr, element);
}

std::unique_ptr<CPtValue> CPtProperty::FindFirstValue() {
  if (!helper_ || !node_) return nullptr;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->FindFirstValue(node_, &element);
  return Made<CPtValue>(helper_, hr, element);
}

bool CPtProperty::RemoveFirstValue() {
  if (!helper_ || !node_) return false;
  IXMLDOMElement* element = nullptr;
  const HRESULT hr = helper_->FindFirstValue(node_, &element);
  return RemoveFound(helper_, node_, hr, element);
}

// Needs only the node, not the helper, since no name is qualified. An empty value still needs a
// *size of 1 for the terminator.
bool CPtValue::GetText(WCHAR* buffer, DWORD* size) {
  if (!node_) return false;
  BSTR text = nullptr;
  if (FAILED(node_->get_text(&text))) return false;
  return CopyText(TakeBstr(text), buffer, size);
}

}  // namespace Qvpf
