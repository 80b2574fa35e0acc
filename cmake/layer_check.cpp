// The layer checks link one folder's library whole, with nothing but what it
// declares; this is only their entry point.
int main() {
    return 0;
}
