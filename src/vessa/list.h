// A singly linked list of values with a count, a head and a tail, and a
// sortable form, as the terrain reductions use them.
#pragma once

template <class T>
class List {
 public:
  List() = default;
  List(const List& other) {
    for (Node* n = other.head; n; n = n->next) append(n->value);
  }
  List& operator=(const List&) = delete;
  ~List() { clear(); }

  void append(const T& v) {
    Node* n = new Node{nullptr, v};
    if (tail)
      tail->next = n;
    else
      head = n;
    tail = n;
    count++;
  }
  // Drops the first node holding v: 1 when there was one.
  int remove(const T& v) {
    for (Node **link = &head, *prev = nullptr; *link; prev = *link, link = &(*link)->next)
      if ((*link)->value == v) {
        Node* n = *link;
        *link = n->next;
        if (tail == n) tail = prev;
        delete n;
        count--;
        return 1;
      }
    return 0;
  }
  int contains(const T& v) const {
    for (Node* n = head; n; n = n->next)
      if (n->value == v) return 1;
    return 0;
  }
  void clear() {
    while (head) RemoveHeadNoVal();
  }
  void RemoveHeadNoVal() {
    Node* n = head;
    if (!n) return;
    head = n->next;
    if (!head) tail = nullptr;
    delete n;
    count--;
  }
  // The caller makes sure the list is not empty.
  T remove_head() {
    T v = head->value;
    RemoveHeadNoVal();
    return v;
  }
  // Value i from the head (0 <= i < count).
  T& element(int i) {
    Node* n = head;
    while (i-- > 0) n = n->next;
    return n->value;
  }

  int count = 0;

 protected:
  struct Node {
    Node* next;
    T value;
  };
  Node* head = nullptr;
  Node* tail = nullptr;
};

template <class T>
class SortableList : public List<T> {
 public:
  using List<T>::List;
  // In place, each node's value exchanged with every later smaller one.
  void sort_ascending() { sort([](const T& a, const T& b) { return b < a; }); }
  void sort_descending() { sort([](const T& a, const T& b) { return a < b; }); }

 private:
  template <class Out>
  void sort(Out out_of_order) {
    for (auto* a = this->head; a; a = a->next)
      for (auto* b = a->next; b; b = b->next)
        if (out_of_order(a->value, b->value)) {
          T t = a->value;
          a->value = b->value;
          b->value = t;
        }
  }
};
