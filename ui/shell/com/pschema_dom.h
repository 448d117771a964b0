// The small object layer through which the print-ticket provider reads and
// edits print tickets and print capabilities (Print Schema documents handed
// over as XML DOM documents): a DOM helper that knows the document, its root
// element and a namespace manager; its Print Schema form, which creates and
// finds the schema's elements (Feature, Option, Property, ScoredProperty,
// Value); and thin node wrappers, one class per element kind.
//
// Names are found by the qualified name that the document itself declares
// for a namespace (its first declared prefix), compared as exact text with
// each candidate's "name" attribute, in document order, at any depth below the
// parent.  Texts are bounded at 10000 characters (E_INVALIDARG beyond).
#pragma once

#include <memory>
#include <string>

#include "platform/msxml.h"
#include "platform/printcore.h"

namespace Qvpf {

inline constexpr char16_t kPsfNamespace[] =
    u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr char16_t kPskNamespace[] =
    u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr char16_t kXsdNamespace[] = u"http://www.w3.org/2001/XMLSchema";
inline constexpr char16_t kXsiNamespace[] = u"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::size_t kMaxTextLength = 10000;

// Interface pointers held by these classes are released by them; pointers
// handed out carry a reference of the caller's.  A null namespace means none;
// a null parent means the root.
class CXmlDomHelper {
 public:
  CXmlDomHelper() = default;
  CXmlDomHelper(const CXmlDomHelper&) = delete;
  CXmlDomHelper& operator=(const CXmlDomHelper&) = delete;
  virtual ~CXmlDomHelper();

  virtual HRESULT Init(IXMLDOMDocument2* document, IPrintCoreHelper* core);
  virtual HRESULT MakeQualifiedName(const WCHAR* ns, const WCHAR* name, std::u16string& qualified);
  virtual HRESULT CountElements(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name, LONG* count);
  virtual HRESULT CreateElement(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name, IXMLDOMElement** element);
  virtual HRESULT SetQNameAttribute(IXMLDOMElement* element, const WCHAR* attribute_ns, const WCHAR* attribute_name,
                                    const WCHAR* value_ns, const WCHAR* value_name, IXMLDOMAttribute** attribute);
  virtual HRESULT GetRootElement(IXMLDOMElement** root);
  virtual HRESULT GetElementByIndex(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name, LONG index,
                                    IXMLDOMElement** element);
  virtual HRESULT GetAttributeNode(IXMLDOMElement* element, const WCHAR* name, IXMLDOMAttribute** attribute);
  virtual HRESULT GetElementsByTagName(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name, IXMLDOMNodeList** list);
  // S_FALSE when no node of the list has the attribute with exactly that text.
  virtual HRESULT FindElementByAttribute(IXMLDOMNodeList* list, const WCHAR* attribute, const WCHAR* value,
                                         IXMLDOMElement** element);
  virtual HRESULT RemoveChild(IXMLDOMNode* parent, IXMLDOMNode* child);
  virtual HRESULT GetNamespaceOfQName(IXMLDOMNode* node, const WCHAR* qualified, std::u16string& ns);
  virtual HRESULT GetLocalName(const WCHAR* qualified, std::u16string& name);
  virtual HRESULT GetPrefix(const WCHAR* qualified, std::u16string& prefix);

  // The first prefix the document's root declares for the namespace.
  HRESULT GetPrefixOfNamespace(const WCHAR* ns, std::u16string& prefix);
  IXMLDOMDocument2* Document() const { return document_; }

 protected:
  IXMLDOMNode* ParentOrRoot(IXMLDOMNode* parent);

  IXMLDOMDocument2* document_ = nullptr;
  IXMLDOMElement* root_ = nullptr;
  IMXNamespaceManager* namespaces_ = nullptr;
};

class CPrintSchemaDomHelper : public CXmlDomHelper {
 public:
  virtual HRESULT CreateFeature(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name, IXMLDOMElement** element);
  virtual HRESULT CreateOption(IXMLDOMNode* parent, const WCHAR* name_ns, const WCHAR* name,
                               const WCHAR* constrained_ns, const WCHAR* constrained, IXMLDOMElement** element);
  virtual HRESULT CreateProperty(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name, IXMLDOMElement** element);
  virtual HRESULT CreateScoredProperty(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name,
                                       IXMLDOMElement** element);
  virtual HRESULT CreateValueFromInteger(IXMLDOMNode* parent, const WCHAR* type_ns, const WCHAR* type_name, LONG value,
                                         IXMLDOMElement** element);
  virtual HRESULT CreateValue(IXMLDOMNode* parent, const WCHAR* type_ns, const WCHAR* type_name, const WCHAR* text,
                              IXMLDOMElement** element);
  virtual HRESULT FindFeature(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name, IXMLDOMElement** element);
  virtual HRESULT FindOption(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name, IXMLDOMElement** element);
  virtual HRESULT FindFirstOption(IXMLDOMNode* parent, IXMLDOMElement** element);
  virtual HRESULT FindProperty(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name, IXMLDOMElement** element);
  virtual HRESULT FindScoredProperty(IXMLDOMNode* parent, const WCHAR* ns, const WCHAR* name, IXMLDOMElement** element);
  virtual HRESULT FindFirstValue(IXMLDOMNode* parent, IXMLDOMElement** element);

 private:
  HRESULT CreateNamed(IXMLDOMNode* parent, const WCHAR* kind, const WCHAR* ns, const WCHAR* name,
                      IXMLDOMElement** element);
  HRESULT FindNamed(IXMLDOMNode* parent, const WCHAR* kind, const WCHAR* ns, const WCHAR* name,
                    IXMLDOMElement** element);
};

class CPtFeature;
class CPtOption;
class CPtProperty;
class CPtValue;

// A wrapped element; the helper is not owned (but by CPtDocument).
class CPtNode {
 public:
  CPtNode(CPrintSchemaDomHelper* helper, IXMLDOMElement* node);
  CPtNode(const CPtNode&) = delete;
  CPtNode& operator=(const CPtNode&) = delete;
  virtual ~CPtNode();

  // False with the size needed (length + 1) when the buffer is too small.
  virtual bool CopyQualifiedName(const WCHAR* ns, const WCHAR* name, WCHAR* buffer, DWORD* size);
  virtual IXMLDOMElement* GetNode() const { return node_; }
  virtual CPrintSchemaDomHelper* GetHelper() const { return helper_; }

 protected:
  CPrintSchemaDomHelper* helper_;
  IXMLDOMElement* node_;
};

class CPtContainer : public CPtNode {
 public:
  using CPtNode::CPtNode;
  virtual std::unique_ptr<CPtFeature> CreateFeature(const WCHAR* ns, const WCHAR* name);
  virtual std::unique_ptr<CPtFeature> FindFeature(const WCHAR* ns, const WCHAR* name);
  virtual bool RemoveFeature(const WCHAR* ns, const WCHAR* name);
  virtual bool AppendNode(CPtNode& other);
};

class CPtDocument : public CPtContainer {
 public:
  CPtDocument(IXMLDOMDocument2* document, IPrintCoreHelper* core);
  ~CPtDocument() override;

 private:
  std::unique_ptr<CPrintSchemaDomHelper> owned_helper_;
};

class CPtFeature : public CPtContainer {
 public:
  using CPtContainer::CPtContainer;
  virtual bool SetName(const WCHAR* ns, const WCHAR* name);
  virtual std::unique_ptr<CPtProperty> CreateProperty(const WCHAR* ns, const WCHAR* name);
  virtual std::unique_ptr<CPtOption> CreateOption(const WCHAR* name_ns, const WCHAR* name, const WCHAR* constrained_ns,
                                                  const WCHAR* constrained);
  virtual std::unique_ptr<CPtOption> FindOption(const WCHAR* ns, const WCHAR* name);
  virtual std::unique_ptr<CPtOption> FindFirstOption();
  virtual bool RemoveOption(const WCHAR* ns, const WCHAR* name);
  virtual bool RemoveFirstOption();
};

class CPtOption : public CPtNode {
 public:
  using CPtNode::CPtNode;
  virtual std::unique_ptr<CPtProperty> CreateScoredProperty(const WCHAR* ns, const WCHAR* name);
  virtual std::unique_ptr<CPtProperty> FindScoredProperty(const WCHAR* ns, const WCHAR* name);
  virtual bool RemoveScoredProperty(const WCHAR* ns, const WCHAR* name);
  // The "name" attribute, else the first Value of the ScoredProperty
  // "OptionName".
  virtual bool GetName(WCHAR* buffer, DWORD* size);
  virtual bool GetNameParts(std::u16string& ns, std::u16string& name);
  virtual bool SetName(const WCHAR* ns, const WCHAR* name);
};

class CPtProperty : public CPtNode {
 public:
  using CPtNode::CPtNode;
  virtual std::unique_ptr<CPtValue> CreateStringValue(const WCHAR* text);
  virtual std::unique_ptr<CPtValue> CreateQNameValue(const WCHAR* ns, const WCHAR* name);
  virtual std::unique_ptr<CPtValue> CreateIntegerValue(LONG value);
  virtual std::unique_ptr<CPtValue> FindFirstValue();
  virtual bool RemoveFirstValue();
};

class CPtValue : public CPtNode {
 public:
  using CPtNode::CPtNode;
  virtual bool GetText(WCHAR* buffer, DWORD* size);
};

}  // namespace Qvpf
